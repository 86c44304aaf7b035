// The keychain controller over the platform keychain stand-in.
#include <pf/KeychainAccessController.h>

#include <pf/ZelKeychain.h>

#include <bundle/BundleInfo.h>
#include <lang/Exception.h>

#include <mutex>

namespace pf {

namespace {
// Keeps the application's strings in the platform keychain under one service name and buffers
// those used through key paths. stringForKey and storeString go straight to the keychain;
// valueForKeyPath and setValueForKeyPath call them while holding lock_ and then update
// valueBuffer_. The access group name joins the same service name to the seed that bundleSeedID
// takes from a probe item. Failed string reads come back as no value, whereas failed writes throw.
const char* const SUITE = ".GenericKeychainSuite";
const char* const SEED_ACCOUNT = "bundleSeedID";
}  // namespace

KeychainAccessController& KeychainAccessController::sharedKeychainController() {
    // The object is never deleted, so code that runs during static destruction can still use it.
    static KeychainAccessController* shared = new KeychainAccessController();  // lives until exit
    return *shared;
}

std::string KeychainAccessController::serviceNameFor(const std::string& bundleIdentifier) {
    const size_t dot = bundleIdentifier.rfind('.');
    return (dot == std::string::npos ? bundleIdentifier : bundleIdentifier.substr(0, dot)) + SUITE;
}

std::string KeychainAccessController::serviceName() const {
    return serviceNameFor(platform::BundleInfo::loadMain().identifier());
}

std::optional<std::string> KeychainAccessController::bundleSeedID() {
    platform::Keychain& keychain = platform::Keychain::shared();
    platform::Keychain::Item item;
    int status = keychain.find("", SEED_ACCOUNT, &item);
    // The seed is read from the access group of a stored item, so when the probe item does not
    // exist yet, it is added and read back. Nothing here removes it, and later calls can find it
    // directly.
    if (status == platform::Keychain::ITEM_NOT_FOUND) {
        platform::Keychain::Item seed;
        seed.account = SEED_ACCOUNT;
        status = keychain.add(seed);
        if (status == platform::Keychain::SUCCESS) status = keychain.find("", SEED_ACCOUNT, &item);
    }
    if (status != platform::Keychain::SUCCESS) return std::nullopt;
    // Takes the text before the first dot: "AB12.com.example" gives "AB12". Without a dot, find
    // returns npos and the whole group is the answer.
    return item.accessGroup.substr(0, item.accessGroup.find('.'));
}

std::optional<std::string> KeychainAccessController::getAccessGroupName() {
    const std::optional<std::string> seed = bundleSeedID();
    if (!seed) return std::nullopt;
    return *seed + "." + serviceName();
}

std::optional<std::string> KeychainAccessController::stringForKey(const std::string& key) {
    try {
        platform::Keychain::Item item;
        if (platform::Keychain::shared().find(serviceName(), key, &item) != platform::Keychain::SUCCESS)
            return std::nullopt;
        return item.data;
    } catch (const std::exception&) {
        // Callers cannot tell a failed read from an absent item; given a value, storeString then
        // takes the add path.
        return std::nullopt;
    }
}

bool KeychainAccessController::storeString(const std::optional<std::string>& value, const std::string& key,
                                           const std::string& accessible) {
    platform::Keychain& keychain = platform::Keychain::shared();
    const std::string service = serviceName();
    if (value && stringForKey(key)) {
        const int status = keychain.update(service, key, *value, accessible);
        if (status != 0) throw lang::Exception(lang::Format("Keychain could not update a string. Error code:{0}", status));
    } else if (value) {
        platform::Keychain::Item item;
        item.service = service;
        item.account = key;
        item.data = *value;
        item.accessible = accessible;
        const int status = keychain.add(item);
        if (status != 0) throw lang::Exception(lang::Format("Keychain could not add a string. Error code:{0}", status));
    } else {
        const int status = keychain.remove(service, key);
        if (status != 0) throw lang::Exception(lang::Format("Keychain could not delete item. Error code:{0}", status));
    }
    return true;
}

std::optional<std::string> KeychainAccessController::valueForKeyPath(const std::string& path) {
    // Seven is the length of "values."; a shorter path simply compares unequal. "values.token"
    // passes and gives the key "token" below.
    if (path.compare(0, 7, VALUES_PREFIX) != 0) return std::nullopt;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const std::string key = path.substr(7);
    const std::optional<std::string> stored = stringForKey(key);
    if (stored) {
        auto it = valueBuffer_.find(key);
        if (it == valueBuffer_.end() || it->second != *stored) valueBuffer_[key] = *stored;
    }
    // Looked up even when the keychain gave nothing, so a value buffered earlier is still returned
    // after a failed read.
    auto it = valueBuffer_.find(key);
    if (it == valueBuffer_.end()) return std::nullopt;
    return it->second;
}

void KeychainAccessController::setValueForKeyPath(const std::optional<std::string>& value, const std::string& path,
                                                  const std::string& accessible) {
    if (path.compare(0, 7, VALUES_PREFIX) != 0) return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const std::string key = path.substr(7);
    const std::optional<std::string> stored = stringForKey(key);
    if (stored) {
        // An empty optional differs from any stored string, so passing no value deletes the item.
        // An equal value skips the write, which also leaves the item's accessibility as it was.
        if (value != stored) storeString(value, key, accessible);
    } else {
        storeString(value, key, accessible);
    }
    // Reached only if storeString did not throw, so a failed write leaves the buffer unchanged.
    if (value)
        valueBuffer_[key] = *value;
    else
        valueBuffer_.erase(key);
}

ZelKeychain& KeychainAccessController::keychainBindings() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Created on first use under the lock, so two threads cannot each build one.
    if (!keychainBindings_) keychainBindings_.reset(new ZelKeychain());
    return *keychainBindings_;
}

}  // namespace pf
