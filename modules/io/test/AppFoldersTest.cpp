/*
 * Checks how the cache folder is derived from the app-data folder when none is set, and that the
 * setters keep their text as given. The paths are process-wide state, so the fixture saves all
 * three before a test and puts them back after it.
 */
#include <gtest/gtest.h>

#include <io/AppFolders.h>

namespace {

// Restores the process-wide folders after each test.
struct AppFolders : ::testing::Test {
    void SetUp() override {
        bundle = io::getBundlePath();
        data = io::getAppDataPath();
        cache = io::getCachePath();
    }
    void TearDown() override {
        io::setBundlePath(bundle);
        io::setAppDataPath(data);
        io::setCachePath(cache);
    }
    std::string bundle, data, cache;
};

TEST_F(AppFolders, CacheFallsBackInsideAppDataOnce) {
    io::setAppDataPath("/d/Documents/");
    io::setCachePath("");
    EXPECT_EQ("/d/Documents/Tesslo-Cache/", io::getCachePath());
    io::setAppDataPath("/other/");
    EXPECT_EQ("/d/Documents/Tesslo-Cache/", io::getCachePath());  // fixed at first use

    io::setAppDataPath("./d/../e");
    // Setting "" again drops the fallback fixed above; otherwise the old path would still be
    // returned.
    io::setCachePath("");
    EXPECT_EQ("e/Tesslo-Cache/", io::getCachePath());  // normalised
}

TEST_F(AppFolders, SettersStoreUnchanged) {
    io::setCachePath("/d/Library/Caches/");
    EXPECT_EQ("/d/Library/Caches/", io::getCachePath());
    io::setBundlePath("b/./x");
    EXPECT_EQ("b/./x", io::getBundlePath());
    io::setAppDataPath("");
    EXPECT_EQ("", io::getAppDataPath());
}

}  // namespace
