// Resolution of the registry key: the setting, or the built-in bytes assembled
// one at a time so that the whole key never sits in the binary's data.
#include <util/detail/RegistryKey.h>

#include <lang/Log.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace util {
namespace detail {

namespace {

// The key comes from one of two sources: an environment setting parsed as hexadecimal, or bytes
// pushed one by one. The setting is read a single time and cached in a vector whose emptiness
// means that the built-in key applies. registryKey triggers that read before it looks at the
// cache, then returns a copy, so wiping the result leaves the cache intact.
void builtInKey(std::vector<uint8_t>& key) {
    key.clear();
    key.reserve(REGISTRY_KEY_SIZE);
    key.push_back(0xCE); key.push_back(0x59); key.push_back(0x62); key.push_back(0xB6);
    key.push_back(0xEF); key.push_back(0xE4); key.push_back(0x4E); key.push_back(0xCE);
    key.push_back(0xF0); key.push_back(0x95); key.push_back(0x76); key.push_back(0xD9);
    key.push_back(0x6B); key.push_back(0x8D); key.push_back(0xAE); key.push_back(0xF5);
    key.push_back(0x48); key.push_back(0xD3); key.push_back(0x80); key.push_back(0xA9);
    key.push_back(0x8F); key.push_back(0xC3); key.push_back(0x2E); key.push_back(0xBB);
    key.push_back(0x86); key.push_back(0xAC); key.push_back(0x8C); key.push_back(0x93);
    key.push_back(0xE5); key.push_back(0x56); key.push_back(0x5F); key.push_back(0x25);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The configured key when the setting holds one; empty for the built-in key.
std::vector<uint8_t>& configuredKey() {
    static std::vector<uint8_t>* key = new std::vector<uint8_t>();  // lives until exit
    return *key;
}

// Concurrent first callers block in call_once until the lambda has finished. The cache is written
// only there, so later reads need no lock.
void readSettingOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* setting = std::getenv(REGISTRY_KEY_VARIABLE);
        // Leaves the cache empty; registryKeyFromSetting would accept an empty setting and store
        // the built-in key in it.
        if (!setting || !*setting) return;
        std::vector<uint8_t> key;
        if (registryKeyFromSetting(setting, key)) {
            configuredKey() = key;
            wipeBytes(key);
        } else {
            lang::log::log("", "util/source/RegistryAccessor", "registryKey", __LINE__, lang::log::ERROR,
                           "%s is not 64 hexadecimal digits; the built-in registry key is used",
                           REGISTRY_KEY_VARIABLE);
        }
    });
}

}  // namespace

bool registryKeyFromSetting(const char* setting, std::vector<uint8_t>& key) {
    if (!setting || !*setting) {
        builtInKey(key);
        return true;
    }
    // Exactly 64 characters keep the index 2 * i + 1, at most 63, inside the text.
    if (std::strlen(setting) != 2 * REGISTRY_KEY_SIZE) return false;
    std::vector<uint8_t> parsed(REGISTRY_KEY_SIZE);
    for (size_t i = 0; i < REGISTRY_KEY_SIZE; ++i) {
        const int hi = hexDigit(setting[2 * i]), lo = hexDigit(setting[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            wipeBytes(parsed);
            return false;
        }
        // For "a7", hi is 10 and lo is 7, giving 10 << 4 | 7 = 167.
        parsed[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    // Swapped only after every digit has passed, which keeps key unchanged on failure. parsed then
    // holds the caller's former bytes, and the wipe clears those.
    key.swap(parsed);
    wipeBytes(parsed);
    return true;
}

std::vector<uint8_t> registryKey() {
    readSettingOnce();
    std::vector<uint8_t> key;
    if (!configuredKey().empty()) key = configuredKey();
    else builtInKey(key);
    return key;
}

void wipeBytes(std::vector<uint8_t>& bytes) {
    // Writing through a volatile pointer keeps the stores from being dropped as dead. The vector
    // keeps its size.
    volatile uint8_t* p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

}  // namespace detail
}  // namespace util
