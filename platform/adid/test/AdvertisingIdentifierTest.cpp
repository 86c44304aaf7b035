// The advertising-identifier stand-in: one UUID and one tracking switch per installation.
#include <gtest/gtest.h>

#include <regex>

#include <adid/AdvertisingIdentifier.h>
#include <io/AppFolders.h>
#include <io/test/TempDir.h>

namespace {

using platform::AdvertisingIdentifier;

// The identifier's state is process-wide, so it is reset before and after each test, and each test
// has a folder of its own.
class AdvertisingIdentifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        // Only marks the state as unread; the test's first call then reads from the folder set
        // above.
        AdvertisingIdentifier::reset();
    }
    void TearDown() override { AdvertisingIdentifier::reset(); }
    iotest::TempDir dir;
    // Declared after dir, so it is destroyed first, while the temporary folder's object still
    // exists.
    iotest::FolderGuard guard;
};

TEST_F(AdvertisingIdentifierTest, IdentifierAndSwitchLastAcrossRestarts) {
    const std::string id = AdvertisingIdentifier::get();
    // The pattern also fixes the version digit 4 and the variant digit 8, 9, A or B, and admits
    // upper case only.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << id;
    EXPECT_TRUE(AdvertisingIdentifier::isTrackingEnabled());
    AdvertisingIdentifier::setTrackingEnabled(false);

    AdvertisingIdentifier::reset();  // a new process of the same installation
    // A newly made identifier would be random, so equality shows that this one came from the file.
    // It also shows that saving the switch kept the identifier.
    EXPECT_EQ(id, AdvertisingIdentifier::get());
    EXPECT_FALSE(AdvertisingIdentifier::isTrackingEnabled());
    // The added dot leaves out the file itself and matches only names that extend it.
    EXPECT_TRUE(iotest::namesStartingWith(dir.path, std::string(AdvertisingIdentifier::FILE_NAME) + ".").empty())
        << "no temporary file is left behind";
}

TEST_F(AdvertisingIdentifierTest, UnavailableGivesNothingAndStoresNothing) {
    AdvertisingIdentifier::setAvailable(false);
    EXPECT_EQ("", AdvertisingIdentifier::get());
    EXPECT_FALSE(iotest::fileExists(dir / AdvertisingIdentifier::FILE_NAME));
}

TEST_F(AdvertisingIdentifierTest, DamagedFileGivesAFreshIdentifierWithTrackingOn) {
    // The identifier is a number and the switch is absent, so the file is valid JSON but unusable.
    iotest::writeFile(dir / AdvertisingIdentifier::FILE_NAME, "{\"advertisingIdentifier\":12}");
    EXPECT_EQ(36u, AdvertisingIdentifier::get().size());
    EXPECT_TRUE(AdvertisingIdentifier::isTrackingEnabled());
}

}  // namespace
