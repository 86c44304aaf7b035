// User-default reads over platform::UserDefaults.
#include <pf/AppSettings.h>

#include <defaults/UserDefaults.h>

namespace pf {

// Reads go straight to the shared platform::UserDefaults::standard(), synchronised before each
// one, so this class holds no copy that could go stale.
AppSettings::AppSettings() { platform::UserDefaults::standard().synchronize(); }

AppSettings::~AppSettings() = default;

bool AppSettings::hasKey(const std::string& key) {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.synchronize();
    return defaults.hasKey(key);
}

// A stored false and an absent key look alike; hasKey tells them apart.
bool AppSettings::getBool(const std::string& key) {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.synchronize();
    return defaults.boolForKey(key);
}

}  // namespace pf
