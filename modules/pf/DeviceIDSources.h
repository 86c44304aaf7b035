// The sources of the device id: the hardware address, the vendor identifier and
// its caches in the keychain and the registry (key "Wexel_identifierForVendor").
#pragma once

#include <functional>
#include <string>

namespace pf {

constexpr const char* VENDOR_ID_KEY = "Wexel_identifierForVendor";
constexpr const char* HIDDEN_ADDRESS = "02:00:00:00:00:00";
constexpr const char* UNAVAILABLE = "unavailable";

// "en0"'s link-layer address as "%02X:..." (six bytes), or "unavailable".
std::string getMacAddressText();
// Tests: replaces the address lookup (an empty function restores it).
void setMacAddressSourceForTest(std::function<std::string()> source);

// The text whose SHA-1 is the device id: the address, or the cached vendor
// identifier when the address is hidden or unavailable.
std::string getDeviceIdBytes();

// Keychain, then registry, then the platform; caches what it finds in the other
// stores. "unavailable" when none gives one (and then nothing is cached).
std::string getIdentifierForVendorCached();
// The platform's identifier for vendor, or "unavailable".
std::string getVendorIdentifier();
// Failures are logged, never thrown.
void cacheVendorIdentifierToRegistry(const std::string& key, const std::string& value);
void cacheVendorIdentifierToKeychain(const std::string& key, const std::string& value);

}  // namespace pf
