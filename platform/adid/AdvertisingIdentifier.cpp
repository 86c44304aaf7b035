// Making and keeping the advertising identifier and the tracking switch.
#include <adid/AdvertisingIdentifier.h>

#include <statefile/StateFile.h>

#include <lang/Exception.h>
#include <util/JSON.h>
#include <util/RandomUuid.h>

#include <mutex>

namespace platform {

namespace {

// These names are the stored format: after a rename, files already written would no longer yield
// their values.
constexpr const char* KEY_ID = "advertisingIdentifier";
constexpr const char* KEY_TRACKING = "trackingEnabled";

// The lock guards all the other fields. An empty id means that none has been read or made yet.
struct State {
    std::mutex lock;
    bool available = true;
    bool loaded = false;
    std::string id;
    bool tracking = true;
};

State& state() {
    static State* s = new State();  // lives until exit
    return *s;
}

StateFile& file() {
    static StateFile* f = new StateFile(AdvertisingIdentifier::FILE_NAME, "AdvertisingIdentifier");
    return *f;
}

// Caller holds s.lock.
void load(State& s) {
    if (s.loaded) return;
    // Set before reading, so a missing or damaged file is tried once and the defaults below then
    // stand until reset().
    s.loaded = true;
    s.id.clear();
    s.tracking = true;
    file().load([&s](const std::string& bytes) {
        const util::JSON json = util::JSON::parse(bytes);
        const std::string id = json.getString(KEY_ID);
        // A hyphenated UUID is 32 hex digits and 4 hyphens, 36 characters. Only the length is
        // checked, and throwing here leaves s.id empty, so get() makes a new one.
        if (id.size() != 36) throw lang::Exception("not an identifier");
        s.id = id;
        s.tracking = json.getBool(KEY_TRACKING);
    });
}

// Caller holds s.lock and has called load() first. Both values are written each time, so saving
// unloaded state would replace the stored ones with defaults.
void save(const State& s) {
    util::JSON json;
    json[KEY_ID] = s.id;
    json[KEY_TRACKING] = s.tracking;
    file().save(json.toString());
}

}  // namespace

std::string AdvertisingIdentifier::get() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Tested before load(), so an unavailable device neither reads nor writes the file.
    if (!s.available) return "";
    load(s);
    if (s.id.empty()) {
        s.id = util::randomUuid();
        // Saved at once, so that the next process reads this same identifier and does not make
        // another.
        save(s);
    }
    return s.id;
}

bool AdvertisingIdentifier::isTrackingEnabled() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Availability plays no part here: the switch can be read even while get() answers "".
    load(s);
    return s.tracking;
}

void AdvertisingIdentifier::setTrackingEnabled(bool enabled) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    load(s);
    s.tracking = enabled;
    // The identifier is made here too because load() rejects a file without a 36-character one,
    // and the switch would be lost with it.
    if (s.id.empty() && s.available) s.id = util::randomUuid();
    save(s);
}

void AdvertisingIdentifier::setAvailable(bool available) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.available = available;
}

void AdvertisingIdentifier::reset() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Only memory is cleared. The file stays, so the next load() finds the same identifier if the
    // folder is unchanged.
    s.loaded = false;
    s.id.clear();
    s.tracking = true;
    s.available = true;
}

}  // namespace platform
