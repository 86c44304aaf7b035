// The two named device profiles and the process-wide current one.
#include <device/DeviceProfile.h>

#include <utility>
#include <vector>

namespace platform {
namespace {

// Builds the two preset profiles and holds the process-wide current device and observer list in
// function-local statics, which are made on first use. Replacing the device leaves the observers
// alone and tells them nothing; only rotateDevice calls them.
DeviceProfile& current() {
    static DeviceProfile profile = DeviceProfile::tablet();
    return profile;
}

struct Observers {
    int nextId = 1;
    std::vector<std::pair<int, OrientationObserver>> list;
};

Observers& observers() {
    static Observers o;
    return o;
}

}  // namespace

DeviceProfile DeviceProfile::tablet() {
    DeviceProfile p;
    p.name = "tablet";
    p.widthPixels = 768;
    p.heightPixels = 1024;
    p.scale = 1.0f;
    p.idiom = IDIOM_TABLET;
    return p;
}

DeviceProfile DeviceProfile::phone() {
    DeviceProfile p;
    p.name = "phone";
    p.widthPixels = 640;
    p.heightPixels = 1136;
    p.scale = 2.0f;
    p.idiom = IDIOM_PHONE;
    return p;
}

bool DeviceProfile::byName(const std::string& name, DeviceProfile* out) {
    if (name == "tablet") {
        *out = tablet();
        return true;
    }
    if (name == "phone") {
        *out = phone();
        return true;
    }
    return false;
}

const DeviceProfile& currentDevice() { return current(); }

void setCurrentDevice(const DeviceProfile& profile) { current() = profile; }

void rotateDevice(int orientation) {
    // Set before the calls, so an observer that reads currentDevice sees the new orientation.
    current().deviceOrientation = orientation;
    // A copy: an observer may add or remove observers while being told.
    const auto list = observers().list;
    // An observer removed during this loop is still called if its turn has not come, and one added
    // waits for the next rotation.
    for (const auto& entry : list) entry.second(orientation);
}

int addOrientationObserver(OrientationObserver observer) {
    Observers& o = observers();
    // Ids start at 1 and are not reused, so a stale id cannot remove a later observer.
    const int id = o.nextId++;
    o.list.emplace_back(id, std::move(observer));
    return id;
}

void removeOrientationObserver(int id) {
    auto& list = observers().list;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == id) {
            list.erase(it);
            return;
        }
    }
}

}  // namespace platform
