// The hashed device id with its vendor-identifier chain (keychain, registry,
// platform), and the keychain controller and string facade it uses.
#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <keychain/Keychain.h>
#include <lang/Exception.h>
#include <pf/DeviceID.h>
#include <pf/DeviceIDSources.h>
#include <pf/KeychainAccessController.h>
#include <pf/KeychainStrings.h>
#include <pf/ZelKeychain.h>
#include <util/RegistryAccessor.h>
#include <util/SHA1.h>
#include <vendorid/VendorIdentifier.h>

namespace {

using iotest::errorOf;

// Checks how the hashed device id is chosen: a readable MAC address is hashed as it is, otherwise
// a vendor identifier is taken from the keychain, then the registry, then the platform, and
// written to the stores that lack it. The fixture points the data and bundle folders at a
// temporary directory and hides the address, so tests start on the vendor-identifier path with
// empty stores. Further tests make keychain writes fail by putting a plain file where its folder
// belongs, and check service names and stored items directly.
class DeviceIDTest : public ::testing::Test {
protected:
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        mkdir((dir / "bundle").c_str(), 0700);
        // The keychain service name is derived from this identifier, so the names expected in the
        // later tests depend on it.
        iotest::writeFile(dir / "bundle/Info.json", R"({"CFBundleIdentifier": "com.example.game"})");
        io::setBundlePath(dir.path + "/bundle/");
        resetStores();
        // Replaces the machine's real address; without it the hashes would depend on the hardware
        // the tests run on.
        pf::setMacAddressSourceForTest([] { return std::string(pf::HIDDEN_ADDRESS); });
    }
    void TearDown() override {
        pf::setMacAddressSourceForTest(nullptr);
        resetStores();
    }
    // The keychain, the platform identifier and the controller's in-memory values outlive a test,
    // so an entry left in one of them would be found by the next test.
    static void resetStores() {
        platform::Keychain::shared().reset();
        platform::VendorIdentifier::reset();
        pf::KeychainAccessController::sharedKeychainController().values().clear();
    }
    static std::string registryValue() {
        util::RegistryAccessor accessor;
        const std::string* s = accessor.getRegistry().tryGetString(pf::VENDOR_ID_KEY);
        // An absent key and an empty value both read as "", so tests use "" for nothing stored.
        return s ? *s : "";
    }
    static void setRegistryValue(const std::string& value) {
        util::RegistryAccessor accessor;
        util::JSON& root = accessor.getRegistry();
        // A registry without content is null and has to become an object before a key can be set
        // in it.
        if (root.isNull()) root = util::JSON(util::JSON::Type::Object);
        if (value.empty())
            root.remove(pf::VENDOR_ID_KEY);
        else
            root[pf::VENDOR_ID_KEY] = util::JSON(std::string(value));
    }
    // A new DeviceID for each call, so an equal result on repeated calls must come from the stores
    // or the platform, not from the object.
    static std::string hashed() { return pf::DeviceID().getHashedDeviceID(); }

    iotest::TempDir dir;
    iotest::FolderGuard guard;
};

TEST_F(DeviceIDTest, HiddenAddressHashesTheVendorIdCachedInBothStores) {
    const std::string vendor = platform::VendorIdentifier::get();
    EXPECT_EQ(util::sha1Hex(vendor), hashed());
    EXPECT_EQ(40u, hashed().size());
    EXPECT_EQ(vendor, registryValue());
    EXPECT_EQ(vendor, pf::getKeychainString(pf::VENDOR_ID_KEY));

    // The keychain still holds it when the registry loses it, and restores it.
    setRegistryValue("");
    EXPECT_EQ(util::sha1Hex(vendor), hashed());
    EXPECT_EQ(vendor, registryValue());

    // Without both caches the id follows the platform's current identifier.
    pf::ZelKeychain::removeStringForKey(pf::VENDOR_ID_KEY);
    setRegistryValue("");
    platform::VendorIdentifier::remove();
    const std::string fresh = platform::VendorIdentifier::get();
    // If the platform gave the same identifier again, the check below would pass even with a stale
    // cache, so the test stops here.
    ASSERT_NE(vendor, fresh);
    EXPECT_EQ(util::sha1Hex(fresh), hashed());
}

// Inode of the registry file: every save renames a new file into place. A hard
// link held meanwhile keeps the old inode from being reused.
struct HeldRegistryFile {
    // The registry file must exist by now, since link() fails without it. A leftover link is
    // removed first, because link() does not overwrite an existing name.
    explicit HeldRegistryFile(const std::string& dir)
        : path(dir + "/" + util::RegistryAccessor::FILE_NAME), link(path + ".held") {
        std::remove(link.c_str());
        EXPECT_EQ(0, ::link(path.c_str(), link.c_str()));
    }
    ~HeldRegistryFile() { std::remove(link.c_str()); }
    // A failed stat also counts as replaced, so a registry file that has disappeared is not taken
    // for an untouched one.
    bool replaced() const {
        struct stat a, b;
        return ::stat(path.c_str(), &a) != 0 || ::stat(link.c_str(), &b) != 0 || a.st_ino != b.st_ino;
    }
    // path must be declared before link: members are initialised in this order, and link is built
    // from path.
    std::string path, link;
};

TEST_F(DeviceIDTest, RepeatedReadsDoNotRewriteTheRegistryButAChangeIsStored) {
    const std::string vendor = platform::VendorIdentifier::get();
    // This first read also creates the registry file that HeldRegistryFile links to.
    const std::string id = hashed();  // caches the vendor id in both stores
    ASSERT_EQ(vendor, registryValue());
    {
        // The block ends this holder before the second one is made, as both use the same link
        // name.
        HeldRegistryFile held(dir.path);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(id, hashed());
        EXPECT_FALSE(held.replaced()) << "the registry was rewritten with an unchanged value";
    }
    // The registry disagrees with the keychain: the keychain's value is stored again.
    setRegistryValue("11111111-2222-4333-8444-555555555555");
    HeldRegistryFile held(dir.path);
    EXPECT_EQ(id, hashed());
    EXPECT_TRUE(held.replaced());
    EXPECT_EQ(vendor, registryValue());
}

TEST_F(DeviceIDTest, RegistryValueIsUsedAndWrittenBackToTheKeychain) {
    const std::string stored = "11111111-2222-4333-8444-555555555555";
    setRegistryValue(stored);
    // Confirms that the keychain is empty, so the identifier can come just from the registry and
    // the value read back below must have been written by the call to hashed().
    EXPECT_FALSE(pf::hasKeychainString(pf::VENDOR_ID_KEY));
    EXPECT_EQ(util::sha1Hex(stored), hashed());
    EXPECT_EQ(stored, pf::getKeychainString(pf::VENDOR_ID_KEY));
}

TEST_F(DeviceIDTest, NoVendorIdHashesUnavailableAndCachesNothing) {
    platform::VendorIdentifier::setAvailable(false);
    EXPECT_EQ(util::sha1Hex(std::string("unavailable")), hashed());
    // The word "unavailable" is hashed but not stored; a cached copy would hide a real identifier
    // that becomes available later.
    EXPECT_EQ("", registryValue());
    EXPECT_FALSE(pf::hasKeychainString(pf::VENDOR_ID_KEY));
}

TEST_F(DeviceIDTest, AddressSourcesDecideWhatIsHashed) {
    const std::string vendor = platform::VendorIdentifier::get();
    // An unreadable address is treated like a hidden one: each device keeps its own id.
    pf::setMacAddressSourceForTest([] { return std::string("unavailable"); });
    EXPECT_EQ(util::sha1Hex(vendor), hashed());

    pf::setMacAddressSourceForTest([] { return std::string("AA:BB:CC:DD:EE:0F"); });
    // The first half of the test filled both caches, so they are emptied for the check that a
    // readable address leaves them alone.
    setRegistryValue("");
    pf::ZelKeychain::removeStringForKey(pf::VENDOR_ID_KEY);
    EXPECT_EQ(util::sha1Hex(std::string("AA:BB:CC:DD:EE:0F")), hashed());
    EXPECT_EQ("", registryValue());  // a readable address needs no cache

    pf::setMacAddressSourceForTest(nullptr);
    // With the real source restored, the result is predictable just on machines that have no en0
    // interface, so it is checked there alone.
    if (if_nametoindex("en0") == 0) {
        EXPECT_EQ("unavailable", pf::getMacAddressText());
    }
}

TEST_F(DeviceIDTest, KeychainFailureWhileCachingIsLoggedNotThrown) {
    iotest::LogCapture log;
    // A file where the keychain's folder belongs: every keychain write fails.
    iotest::writeFile(dir / platform::Keychain::FOLDER_NAME, "in the way");
    const std::string vendor = platform::VendorIdentifier::get();
    EXPECT_EQ(util::sha1Hex(vendor), hashed());
    // The registry still receives the identifier: a failing keychain does not stop the other
    // store.
    EXPECT_EQ(vendor, registryValue());
    EXPECT_TRUE(log.has(lang::log::WARNING,
                        "Failed to cache identifier for vendor. Error: Keychain could not add a string. Error code:-36"));
}

TEST_F(DeviceIDTest, FailedStoresThrowWithTheStatus) {
    pf::KeychainAccessController& c = pf::KeychainAccessController::sharedKeychainController();
    // Stored while the keychain works, so that "kept" exists for the update and delete attempts
    // below.
    c.storeString(std::string("x"), "kept");
    // The items stay in memory; a file where the keychain's folder was makes every write fail.
    ASSERT_EQ(0, rename((dir / "keychain").c_str(), (dir / "moved").c_str()));
    iotest::writeFile(dir / "keychain", "in the way");
    // The key and value pick the operation: a new key adds, an existing key updates, and no value
    // deletes. Each fails with its own message and the same status.
    EXPECT_EQ("Keychain could not add a string. Error code:-36",
              errorOf<lang::Exception>([&] { c.storeString(std::string("y"), "new"); }));
    EXPECT_EQ("Keychain could not update a string. Error code:-36",
              errorOf<lang::Exception>([&] { c.storeString(std::string("y"), "kept"); }));
    EXPECT_EQ("Keychain could not delete item. Error code:-36",
              errorOf<lang::Exception>([&] { c.storeString(std::nullopt, "kept"); }));
    // The failed update and delete leave the item as it was; "x" is still returned.
    EXPECT_EQ(std::optional<std::string>("x"), c.stringForKey("kept"));
}

TEST_F(DeviceIDTest, ServiceNameComesFromTheBundleIdentifier) {
    pf::KeychainAccessController& c = pf::KeychainAccessController::sharedKeychainController();
    // The last component of the bundle identifier is replaced: com.example.game gives
    // com.example.GenericKeychainSuite. An identifier without a dot is kept whole, as with nodot
    // below.
    EXPECT_EQ("com.example.GenericKeychainSuite", c.serviceName());
    EXPECT_EQ("a.GenericKeychainSuite", pf::KeychainAccessController::serviceNameFor("a.b"));
    EXPECT_EQ("nodot.GenericKeychainSuite", pf::KeychainAccessController::serviceNameFor("nodot"));
    EXPECT_EQ(std::optional<std::string>("LOCAL"), c.bundleSeedID());
    // The access group is the seed id, a dot and the service name.
    EXPECT_EQ(std::optional<std::string>("LOCAL.com.example.GenericKeychainSuite"), c.getAccessGroupName());
}

TEST_F(DeviceIDTest, KeychainStringsStoreUnderTheServiceAndThrowWithTheStatus) {
    // Removing a key that was not stored is an error, not a silent success, so callers must expect
    // the exception.
    EXPECT_EQ("Keychain could not delete item. Error code:-25300",
              errorOf<lang::Exception>([] { pf::ZelKeychain::removeStringForKey("neverStored"); }));

    pf::setKeychainString("token", "v1");
    platform::Keychain::Item item;
    ASSERT_EQ(0, platform::Keychain::shared().find("com.example.GenericKeychainSuite", "token", &item));
    EXPECT_EQ("v1", item.data);
    EXPECT_EQ(platform::Keychain::ACCESSIBLE_WHEN_UNLOCKED, item.accessible);
    // Storing under an existing key replaces the accessibility along with the text; the setter
    // above uses ACCESSIBLE_WHEN_UNLOCKED.
    pf::ZelKeychain::setString("v2", "token", "Always");
    ASSERT_EQ(0, platform::Keychain::shared().find("com.example.GenericKeychainSuite", "token", &item));
    EXPECT_EQ("v2", item.data);
    EXPECT_EQ("Always", item.accessible);
    EXPECT_EQ("v2", pf::KeychainAccessController::sharedKeychainController().values()["token"]);

    pf::ZelKeychain::removeStringForKey("token");
    EXPECT_FALSE(pf::hasKeychainString("token"));
    // A missing key reads as an empty text without an exception, so hasKeychainString is needed to
    // tell it from a stored empty one.
    EXPECT_EQ("", pf::getKeychainString("token"));
    EXPECT_EQ("values.token", pf::ZelKeychain::pathFromKey("token"));
    EXPECT_EQ(std::nullopt, pf::KeychainAccessController::sharedKeychainController().valueForKeyPath("token"));
}

}  // namespace
