// The named device profiles, the current profile and rotation notices.
#include <gtest/gtest.h>

#include <vector>

#include <device/DeviceProfile.h>

using platform::DeviceProfile;

namespace {

// Checks the preset profiles, the replaceable current device and the delivery of rotation notices.
// The device is shared by the whole process, so tests that change it hold a guard, which copies
// the profile when made and puts it back when destroyed, also when an assertion ends the test
// early. The guard does not cover observers; they have to be removed separately.
struct CurrentDeviceGuard {
    DeviceProfile saved = platform::currentDevice();
    ~CurrentDeviceGuard() { platform::setCurrentDevice(saved); }
};

}  // namespace

TEST(DeviceProfile, NamedProfiles) {
    struct Case {
        const char* name;
        int width, height;
        float scale;
        bool tablet;
        // Points are pixels divided by scale: for the phone 640 / 2 = 320 and 1136 / 2 = 568.
        float widthPoints, heightPoints;
    } cases[] = {
        {"tablet", 768, 1024, 1.0f, true, 768, 1024},
        {"phone", 640, 1136, 2.0f, false, 320, 568},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceProfile p;
        ASSERT_TRUE(DeviceProfile::byName(c.name, &p));
        EXPECT_EQ(c.name, p.name);
        EXPECT_EQ(c.width, p.widthPixels);
        EXPECT_EQ(c.height, p.heightPixels);
        EXPECT_EQ(c.scale, p.scale);
        EXPECT_EQ(c.tablet, p.isTablet());
        EXPECT_EQ(c.widthPoints, p.widthPoints());
        EXPECT_EQ(c.heightPoints, p.heightPoints());
        EXPECT_EQ(platform::ORIENTATION_PORTRAIT, p.statusBarOrientation);
        EXPECT_EQ(platform::ORIENTATION_PORTRAIT, p.deviceOrientation);
        EXPECT_EQ("9.0", p.systemVersion);
    }
    // Starts out filled, so a write by the failed lookup would show in the name.
    DeviceProfile untouched = DeviceProfile::phone();
    EXPECT_FALSE(DeviceProfile::byName("watch", &untouched));
    EXPECT_EQ("phone", untouched.name);
}

TEST(DeviceProfile, TabletIsCurrentUntilReplaced) {
    CurrentDeviceGuard guard;
    platform::setCurrentDevice(DeviceProfile::tablet());
    EXPECT_TRUE(platform::currentDevice().isTablet());
    DeviceProfile old = DeviceProfile::tablet();
    // The idiom field still says tablet; this flag alone makes isTablet false.
    old.answersIdiom = false;  // a system without the idiom query counts as a phone
    old.systemVersion = "7.0.3";
    platform::setCurrentDevice(old);
    EXPECT_FALSE(platform::currentDevice().isTablet());
    EXPECT_EQ("7.0.3", platform::currentDevice().systemVersion);
}

TEST(DeviceProfile, RotationTellsObserversInOrderUntilRemoved) {
    CurrentDeviceGuard guard;
    std::vector<int> seen;
    // The added 10 or 20 shows which observer was called.
    const int first = platform::addOrientationObserver([&](int o) { seen.push_back(10 + o); });
    const int second = platform::addOrientationObserver([&](int o) { seen.push_back(20 + o); });
    platform::rotateDevice(platform::ORIENTATION_LANDSCAPE_LEFT);
    EXPECT_EQ(platform::ORIENTATION_LANDSCAPE_LEFT, platform::currentDevice().deviceOrientation);
    platform::removeOrientationObserver(first);
    platform::rotateDevice(platform::ORIENTATION_FACE_UP);
    platform::removeOrientationObserver(second);
    platform::rotateDevice(platform::ORIENTATION_PORTRAIT);
    // Landscape left is 3, giving 13 and then 23. Face up is 5 and reaches only the second
    // observer, giving 25. The last rotation finds nobody.
    EXPECT_EQ((std::vector<int>{13, 23, 25}), seen);
}

TEST(DeviceProfile, ObserverMayRemoveItselfWhileTold) {
    CurrentDeviceGuard guard;
    int calls = 0;
    int id = 0;
    // The lambda captures id by reference because its value is known only after this call returns.
    id = platform::addOrientationObserver([&](int) {
        ++calls;
        platform::removeOrientationObserver(id);
    });
    platform::rotateDevice(platform::ORIENTATION_LANDSCAPE_RIGHT);
    platform::rotateDevice(platform::ORIENTATION_PORTRAIT);
    EXPECT_EQ(1, calls);
}
