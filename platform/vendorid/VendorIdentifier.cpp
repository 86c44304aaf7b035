// Making, keeping and deleting the vendor identifier.
#include <vendorid/VendorIdentifier.h>

#include <statefile/StateFile.h>

#include <lang/Exception.h>
#include <util/RandomUuid.h>

#include <unistd.h>

#include <mutex>

namespace platform {

namespace {

// The lock guards the other fields. An empty value with loaded set means the file has nothing more
// to offer, and the next get makes a new identifier.
struct State {
    std::mutex lock;
    bool available = true;
    bool loaded = false;
    std::string value;
};

State& state() {
    static State* s = new State();  // lives until exit
    return *s;
}

StateFile& file() {
    static StateFile* f = new StateFile(VendorIdentifier::FILE_NAME, "VendorIdentifier");
    return *f;
}

// Accepts exactly 36 characters: groups of 8, 4, 4, 4 and 12 joined by hyphens, with digits and
// upper-case A to F only. Lower-case letters are refused.
bool isUuid(const std::string& t) {
    if (t.size() != 36) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string VendorIdentifier::get() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Comes before the value and the file are touched, so the same identifier returns once it is
    // available again.
    if (!s.available) return "";
    if (!s.loaded) {
        // Set before the load, so the file is tried once until the next reset, whatever the load
        // yields.
        s.loaded = true;
        s.value.clear();
        file().load([&s](const std::string& bytes) {
            if (!isUuid(bytes)) throw lang::Exception("not an identifier");
            s.value = bytes;
        });
    }
    // Reached with an empty value when the load gave none or after remove; the new identifier is
    // saved so that it can be read again after a reset.
    if (s.value.empty()) {
        s.value = util::randomUuid();
        file().save(s.value);
    }
    return s.value;
}

void VendorIdentifier::remove() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.value.clear();
    // Counts the file as read, so the next get makes a new identifier instead of looking for the
    // old one.
    s.loaded = true;
    ::unlink(file().path().c_str());
}

void VendorIdentifier::setAvailable(bool available) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.available = available;
}

void VendorIdentifier::reset() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Forgets only what is in memory. The file stays, so the next get reads it again, as after a
    // restart.
    s.loaded = false;
    s.value.clear();
    s.available = true;
}

}  // namespace platform
