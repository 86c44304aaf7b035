// String access to the application's keychain items by key, through the shared
// pf::KeychainAccessController and its "values.<key>" paths. Keys are single
// path components (no ".").
#pragma once

#include <optional>
#include <string>

#include <keychain/Keychain.h>

namespace pf {

class ZelKeychain {
public:
    static void setString(const std::string& value, const std::string& key);
    static void setString(const std::string& value, const std::string& key, const std::string& accessible);
    // Throws lang::Exception "Keychain could not delete item. Error code:{0}" when
    // nothing was stored (-25300).
    static void removeStringForKey(const std::string& key);
    static std::optional<std::string> stringForKey(const std::string& key);
    // "values." followed by the key.
    static std::string pathFromKey(const std::string& key);
};

}  // namespace pf
