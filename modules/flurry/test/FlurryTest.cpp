// The analytics-SDK wrapper over the recording SDK.
#include <gtest/gtest.h>

#include <analyticssdk/AnalyticsSdk.h>
#include <flurry/Flurry.h>
#include <lang/Ptr.h>

#include <algorithm>
#include <io/test/TempDir.h>

namespace {

using platform::AnalyticsSdk;

class FlurryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives each test its own data folder, from which the tests read the SDK's recorded file
        // back.
        io::setAppDataPath(data.path + "/");
        // The recording SDK is static state shared by the tests; without a reset the session and
        // event counts would carry over.
        AnalyticsSdk::reset();
    }
    void TearDown() override { AnalyticsSdk::reset(); }
    iotest::FolderGuard folders;
    iotest::TempDir data;
};

TEST_F(FlurryTest, ConstructionStartsTheOnlySession) {
    // Attached before construction, so that messages logged while the session starts are checked
    // too.
    iotest::LogCapture logs;
    lang::Ptr<flurry::Flurry> f(new flurry::Flurry("ABCDEFGHIJ0123456789"));
    EXPECT_TRUE(AnalyticsSdk::sessionReportsOnPause());
    EXPECT_EQ(AnalyticsSdk::sessionsStarted(), 1);
    EXPECT_EQ(AnalyticsSdk::sessionKey(), "ABCDEFGHIJ0123456789");
    // Two further calls must leave the session count at 1.
    f->startSession();
    f->startSession();
    EXPECT_EQ(AnalyticsSdk::sessionsStarted(), 1);
    // Looks for the first ten characters only, so a shortened key would be caught as well.
    for (const auto& r : logs.records) EXPECT_EQ(r.message.find("ABCDEFGHIJ"), std::string::npos) << r.message;
    EXPECT_EQ(iotest::readFile(data / AnalyticsSdk::FILE_NAME).find("ABCDEFGHIJ"), std::string::npos)
        << "the key never reaches the file";
}

TEST_F(FlurryTest, EventsPassUnchanged) {
    lang::Ptr<flurry::Flurry> f(new flurry::Flurry("KEY"));
    f->logEvent("level_start", {});
    // Covers an empty value, a non-ASCII key, and quotes with a line break, the inputs that
    // escaping or filtering would most likely alter.
    f->logEvent("purchase", {{"sku", "gem_pack"}, {"note", ""}, {"\xC3\xA4", "\"quoted\"\n"}});
    const auto& events = AnalyticsSdk::events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "level_start");
    EXPECT_TRUE(events[0].parameters.empty());
    EXPECT_EQ(events[1].parameters,
              (std::map<std::string, std::string>{{"sku", "gem_pack"}, {"note", ""}, {"\xC3\xA4", "\"quoted\"\n"}}));
    const std::string file = iotest::readFile(data / AnalyticsSdk::FILE_NAME);
    EXPECT_NE(file.find("\"event\":\"level_start\",\"parameters\":{}"), std::string::npos) << file;
    EXPECT_NE(file.find("\"note\":\"\""), std::string::npos) << file;
    // Each record takes one line, so the line break inside the "quoted" value must be escaped in
    // the file; written raw, it would make the count 4.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 3) << "a session line and two events";
}

}  // namespace
