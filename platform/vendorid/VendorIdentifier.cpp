// Making, keeping and deleting the vendor identifier.
#include <vendorid/VendorIdentifier.h>

#include <statefile/StateFile.h>

#include <lang/Exception.h>

#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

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

// Version 4 (random) UUID text, upper case.
std::string randomUuid() {
    unsigned char b[16];
    size_t got = 0;
    while (got < sizeof b) {
        const ssize_t n = getrandom(b + got, sizeof b - got, 0);
        if (n <= 0) throw lang::Exception("No random bytes for the vendor identifier");
        got += static_cast<size_t>(n);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

}  // namespace

std::string VendorIdentifier::get() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.available) return "";
    if (!s.loaded) {
        s.loaded = true;
        s.value.clear();
        file().load([&s](const std::string& bytes) {
            if (!isUuid(bytes)) throw lang::Exception("not an identifier");
            s.value = bytes;
        });
    }
    if (s.value.empty()) {
        s.value = randomUuid();
        file().save(s.value);
    }
    return s.value;
}

void VendorIdentifier::remove() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.value.clear();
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
    s.loaded = false;
    s.value.clear();
    s.available = true;
}

}  // namespace platform
