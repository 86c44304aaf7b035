// The hashed device id and its sources.
#include <pf/DeviceID.h>

#include <pf/DeviceIDSources.h>
#include <pf/KeychainStrings.h>

#include <lang/Exception.h>
#include <lang/Log.h>
#include <util/RegistryAccessor.h>
#include <util/SHA1.h>
#include <vendorid/VendorIdentifier.h>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdio>
#include <mutex>

namespace pf {

namespace {

// Derives a device id from the hardware address of a network interface, or from the vendor
// identifier when that address is hidden or unreadable. getHashedDeviceID hashes the text chosen
// by getDeviceIdBytes. The vendor identifier is kept in both the keychain and the registry, and a
// value found in one is copied to the other. UNAVAILABLE is the shared marker for a missing value.
const char* const TAG = "DeviceID";
const char* const SOURCE = "pf/DeviceID";

// Guards the function held by addressSource, which one thread may replace while another reads it.
std::mutex sourceMutex;
std::function<std::string()>& addressSource() {
    static std::function<std::string()>* source = new std::function<std::string()>();  // lives until exit
    return *source;
}

std::string readInterfaceAddress(const char* name) {
    if (if_nametoindex(name) == 0) return UNAVAILABLE;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return UNAVAILABLE;
    std::string text = UNAVAILABLE;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface appears once per address family, and ifa_addr may be null. On Linux the
        // AF_PACKET entry is the one that carries the hardware address.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || std::string(a->ifa_name) != name) continue;
        const sockaddr_ll* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        if (ll->sll_halen < 6) break;
        // Six pairs of hex digits, five colons and the terminating zero: 12 + 5 + 1 = 18.
        char buffer[18];
        std::snprintf(buffer, sizeof buffer, "%02X:%02X:%02X:%02X:%02X:%02X", ll->sll_addr[0], ll->sll_addr[1],
                      ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
        text = buffer;
        break;
    }
    freeifaddrs(list);
    return text;
}

template <class F>
void logged(const char* function, F&& f) {
    // Caching is optional: a store that cannot be written costs a warning, and the caller goes on
    // with the identifier it already has.
    try {
        f();
    } catch (const lang::Exception& e) {
        lang::log::log(TAG, SOURCE, function, __LINE__, lang::log::WARNING,
                       "Failed to cache identifier for vendor. Error: %s", e.what());
    } catch (...) {
        lang::log::log(TAG, SOURCE, function, __LINE__, lang::log::WARNING,
                       "Failed to cache identifier for vendor. Unknown error.");
    }
}

}  // namespace

struct DeviceID::Impl {};

DeviceID::DeviceID() : impl_(new Impl) {}
DeviceID::~DeviceID() = default;

std::string DeviceID::getHashedDeviceID() { return util::sha1Hex(getDeviceIdBytes()); }

std::string getMacAddressText() {
    std::function<std::string()> source;
    {
        // The source is copied under the lock and called after it is released, so a source that
        // takes long or sets another source does not block on this mutex.
        std::lock_guard<std::mutex> guard(sourceMutex);
        source = addressSource();
    }
    return source ? source() : readInterfaceAddress("en0");
}

void setMacAddressSourceForTest(std::function<std::string()> source) {
    std::lock_guard<std::mutex> guard(sourceMutex);
    // An empty function brings back the reading of the real interface.
    addressSource() = std::move(source);
}

std::string getDeviceIdBytes() {
    const std::string address = getMacAddressText();
    // A hidden or unreadable address would give every device the same id.
    if (address == HIDDEN_ADDRESS || address == UNAVAILABLE) return getIdentifierForVendorCached();
    return address;
}

std::string getVendorIdentifier() {
    const std::string id = platform::VendorIdentifier::get();
    return id.empty() ? UNAVAILABLE : id;
}

void cacheVendorIdentifierToRegistry(const std::string& key, const std::string& value) {
    logged("cacheVendorIdentifierToRegistry", [&] {
        util::RegistryAccessor accessor;
        util::JSON& root = accessor.getRegistry();
        // A registry without content has a null root, which must become an object before a key can
        // be set in it.
        if (root.isNull()) root = util::JSON(util::JSON::Type::Object);
        // Runs on every device-id read: an entry that already holds the value is
        // left alone, so the registry file is not rewritten.
        const std::string* stored = root.tryGetString(key);
        if (!stored || *stored != value) root[key] = util::JSON(std::string(value));
    });
}

void cacheVendorIdentifierToKeychain(const std::string& key, const std::string& value) {
    logged("cacheVendorIdentifierToKeychain", [&] { setKeychainString(key, value); });
}

// Looks in the keychain, then the registry, then asks the platform, and stops at the first value
// that is not empty. If the keychain lacks the key and the registry holds "abc", then "abc" is
// written to the keychain and returned, and the platform is not asked.
std::string getIdentifierForVendorCached() {
    const std::string key = VENDOR_ID_KEY;
    std::string value;
    try {
        if (hasKeychainString(key)) {
            value = getKeychainString(key);
            cacheVendorIdentifierToRegistry(key, value);
        }
        if (value.empty()) {
            util::RegistryAccessor accessor;
            const util::JSON& root = accessor.getRegistry();
            if (const std::string* stored = root.tryGetString(key)) {
                value = *stored;
                cacheVendorIdentifierToKeychain(key, value);
            }
        }
        if (value.empty()) {
            value = getVendorIdentifier();
            // The marker is not stored: a saved one would be found on later calls and hide a real
            // identifier.
            if (value != UNAVAILABLE) {
                cacheVendorIdentifierToKeychain(key, value);
                cacheVendorIdentifierToRegistry(key, value);
            }
        }
    } catch (const std::exception& e) {
        lang::log::log(TAG, SOURCE, "getIdentifierForVendorCached", __LINE__, lang::log::ERROR,
                       "Error while retrieving identifier for vendor: %s", e.what());
    } catch (...) {
        lang::log::log(TAG, SOURCE, "getIdentifierForVendorCached", __LINE__, lang::log::ERROR,
                       "Catched unknown error while retrieving identifier for vendor");
    }
    // An exception ends the search, but a value read before it is still returned.
    return value.empty() ? UNAVAILABLE : value;
}

}  // namespace pf
