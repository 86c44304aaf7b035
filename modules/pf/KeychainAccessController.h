// The shared controller of the application's generic-password keychain items
// (service: the bundle identifier with its last component replaced by
// "GenericKeychainSuite"), with a buffer of the strings read or written through
// the key paths "values.<key>". Store, update and delete failures throw
// lang::Exception; reads answer nothing on any error. The buffer has no lock: one
// thread at a time.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <keychain/Keychain.h>

namespace pf {

class ZelKeychain;

class KeychainAccessController {
public:
    static constexpr const char* VALUES_PREFIX = "values.";

    // Made once (thread-safe).
    static KeychainAccessController& sharedKeychainController();

    // From the main bundle's identifier: "com.example.game" gives
    // "com.example.GenericKeychainSuite"; one without "." gets the suffix appended.
    std::string serviceName() const;
    static std::string serviceNameFor(const std::string& bundleIdentifier);
    // The access-group prefix of the application's items; none on failure.
    std::optional<std::string> bundleSeedID();
    std::optional<std::string> getAccessGroupName();

    // The stored string of an account; none when absent or on any error.
    std::optional<std::string> stringForKey(const std::string& key);
    // Adds or updates the item, or deletes it for no value. Throws lang::Exception
    // "Keychain could not add a string. Error code:{0}" (update, delete alike).
    bool storeString(const std::optional<std::string>& value, const std::string& key,
                     const std::string& accessible = platform::Keychain::ACCESSIBLE_WHEN_UNLOCKED);

    // "values.<key>": refreshes the buffer from the keychain, then answers from it.
    // Other paths: nothing.
    std::optional<std::string> valueForKeyPath(const std::string& path);
    // "values.<key>": writes the keychain when the value differs from the stored
    // one, then the buffer (no value removes the entry). Other paths: nothing.
    void setValueForKeyPath(const std::optional<std::string>& value, const std::string& path,
                            const std::string& accessible = platform::Keychain::ACCESSIBLE_WHEN_UNLOCKED);

    std::map<std::string, std::string>& values() { return valueBuffer_; }
    ZelKeychain& keychainBindings();

private:
    KeychainAccessController() = default;

    // The identity's workers read and write values at once: one at a time.
    std::recursive_mutex lock_;  // guards the two below
    std::map<std::string, std::string> valueBuffer_;
    std::unique_ptr<ZelKeychain> keychainBindings_;
};

}  // namespace pf
