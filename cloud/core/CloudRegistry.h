// The cloud client's section of the persistent registry: string members of the
// top-level object "cloud". Each call holds a util::RegistryAccessor for its
// duration (the registry's recursive lock) and saves the registry when it ends.
#pragma once

#include <string>

namespace qvs {

class CloudRegistry {
public:
    // Creates "cloud" when missing; replaces a member of another type. Throws
    // util::JSON::BadType (nothing changed) when "cloud" is not an object. A key
    // or value that is not UTF-8 (the registry file cannot hold it) is logged as
    // a WARNING and not stored; false then.
    bool setValue(const std::string& key, const std::string& value);
    // "" when "cloud", the key or a string there is missing.
    std::string getValue(const std::string& key);
    // Erases the key only when it holds a string.
    void remove(const std::string& key);
};

}  // namespace qvs
