// The three keychain functions the device id uses.
#pragma once

#include <string>

namespace pf {

// Stores the string under the key (lang::Exception on failure).
void setKeychainString(const std::string& key, const std::string& value);
bool hasKeychainString(const std::string& key);
// The stored string, "" when none.
std::string getKeychainString(const std::string& key);

}  // namespace pf
