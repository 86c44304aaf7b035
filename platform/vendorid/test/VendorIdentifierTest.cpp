// The vendor-identifier stand-in: one random UUID per installation.
#include <gtest/gtest.h>

#include <regex>

#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <vendorid/VendorIdentifier.h>

namespace {

using platform::VendorIdentifier;

// Identifier state is static, so it outlives a single test. Each test therefore gets its own
// temporary data folder, and the in-memory copy is forgotten before and after it.
class VendorIdentifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        VendorIdentifier::reset();
    }
    void TearDown() override { VendorIdentifier::reset(); }
    iotest::TempDir dir;
    iotest::FolderGuard guard;
};

TEST_F(VendorIdentifierTest, OneUuidPerInstallationUntilRemoved) {
    const std::string first = VendorIdentifier::get();
    // regex_match must cover the whole text: 32 hex digits and 4 hyphens, the 36 characters
    // checked further down. The fixed 4 and the [89AB] are the version and variant digits of a
    // random UUID.
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << first;
    EXPECT_EQ(first, VendorIdentifier::get());
    VendorIdentifier::reset();  // a new process of the same installation
    EXPECT_EQ(first, VendorIdentifier::get());
    EXPECT_EQ(first, iotest::readFile(dir / VendorIdentifier::FILE_NAME));

    VendorIdentifier::remove();
    EXPECT_FALSE(iotest::fileExists(dir / VendorIdentifier::FILE_NAME));
    const std::string second = VendorIdentifier::get();
    EXPECT_NE(first, second);
    EXPECT_EQ(36u, second.size());
}

TEST_F(VendorIdentifierTest, UnavailableGivesNothingAndStoresNothing) {
    VendorIdentifier::setAvailable(false);
    EXPECT_EQ("", VendorIdentifier::get());
    EXPECT_FALSE(iotest::fileExists(dir / VendorIdentifier::FILE_NAME));
    // Availability is static too, so it is switched back here for the tests that follow as well as
    // for the next get().
    VendorIdentifier::setAvailable(true);
    EXPECT_EQ(36u, VendorIdentifier::get().size());
}

TEST_F(VendorIdentifierTest, DamagedFileGivesAFreshIdentifier) {
    // Written before the first get(), while nothing is in memory, so the identifier has to come
    // from this file.
    iotest::writeFile(dir / VendorIdentifier::FILE_NAME, "garbage");
    const std::string id = VendorIdentifier::get();
    EXPECT_EQ(36u, id.size());
    EXPECT_EQ(id, iotest::readFile(dir / VendorIdentifier::FILE_NAME));
}

}  // namespace
