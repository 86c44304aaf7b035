// ZelKeychain's key paths over the shared controller, and the keychain string
// functions of the device id.
#include <pf/ZelKeychain.h>

#include <pf/KeychainAccessController.h>
#include <pf/KeychainStrings.h>

namespace pf {

// Stores, reads and removes keychain strings by turning each key into a prefixed path for the one
// shared controller. The free functions at the end go through the class, so both ways reach the
// same items.
std::string ZelKeychain::pathFromKey(const std::string& key) { return KeychainAccessController::VALUES_PREFIX + key; }

void ZelKeychain::setString(const std::string& value, const std::string& key) {
    KeychainAccessController::sharedKeychainController().setValueForKeyPath(value, pathFromKey(key));
}

void ZelKeychain::setString(const std::string& value, const std::string& key, const std::string& accessible) {
    KeychainAccessController::sharedKeychainController().setValueForKeyPath(value, pathFromKey(key), accessible);
}

void ZelKeychain::removeStringForKey(const std::string& key) {
    // An empty optional in place of a value asks for deletion.
    KeychainAccessController::sharedKeychainController().setValueForKeyPath(std::nullopt, pathFromKey(key));
}

std::optional<std::string> ZelKeychain::stringForKey(const std::string& key) {
    return KeychainAccessController::sharedKeychainController().valueForKeyPath(pathFromKey(key));
}

// Key comes first here but second in the class; both are strings, so the compiler would not notice
// a swap.
void setKeychainString(const std::string& key, const std::string& value) { ZelKeychain::setString(value, key); }

bool hasKeychainString(const std::string& key) { return ZelKeychain::stringForKey(key).has_value(); }

// A missing item and a stored empty string look alike here; hasKeychainString tells them apart.
std::string getKeychainString(const std::string& key) { return ZelKeychain::stringForKey(key).value_or(""); }

}  // namespace pf
