// The rate-this-app decision and answers on a manual wall clock, with the
// registry in a temporary application-data folder.
#include <gtest/gtest.h>

#include <apprater/AppRater.h>
#include <apprater/AppraterAlertBoxListener.h>
#include <cmath>
#include <device/DeviceProfile.h>
#include <io/test/TempDir.h>
#include <lang/Analytics.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <launcher/UrlLauncher.h>
#include <pf/AppStoreLauncher.h>
#include <storekit/StoreProductViewController.h>
#include <ui/ViewController.h>
#include <ui/Window.h>
#include <util/RegistryAccessor.h>

namespace {

// Drives the prompt logic through its public functions and checks the outcome in the registry, the
// recorded URLs and the analytics events. The fixture gives each test temporary folders, a clock
// that moves only when told, a window for the product page and a recorder for opened URLs. The
// module's state outlives a test, so the teardown replaces the callback, and a changed config
// takes effect only through another check.
constexpr double DAY = 86400.0;

// Registration is tied to the object's lifetime, so a test that leaves early through a failed
// ASSERT still unregisters the listener.
struct Events : lang::analytics::Listener {
    Events() { lang::analytics::addAnalyticsListener(this); }
    ~Events() override { lang::analytics::removeAnalyticsListener(this); }
    void onAnalyticsEvent(const lang::analytics::Record& r) override { records.push_back(r); }
    std::vector<lang::analytics::Record> records;
};

class AppRaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        lang::event::processEvents(0.0f);  // store pages another test left loading
        io::setAppDataPath(data.path + "/");
        io::setBundlePath(bundle.path + "/");
        setVersion("1.4.2");
        platform::UrlLauncher::setRecorder(&opened);
        // Kept for the teardown, and as the base that setSystem copies before changing the
        // version.
        device = platform::currentDevice();
        window = new platform::Window(platform::Rect{0, 0, 768, 1024});
        window->setRootViewController(lang::Ptr<platform::ViewController>(new platform::ViewController("root")));
        window->makeKeyAndVisible();
        config.appId = "123456";
    }
    // Runs while the fixture's members still exist. Test callbacks capture locals by reference, so
    // the stored one has to be replaced, and a "later" does that without opening the store. The
    // recorder points at a member and must be unset before that member is destroyed.
    void TearDown() override {
        apprater::answer(apprater::ANSWER_LATER, nullptr);  // drop this test's callback
        platform::UrlLauncher::setRecorder(nullptr);
        platform::setCurrentDevice(device);
        lang::event::processEvents(0.0f);
        platform::StoreProductViewController::resetScript();
        window = nullptr;
    }

    void setVersion(const std::string& v) {
        // Rewriting the file in the middle of a test acts as an app update: the next check is
        // expected to see the new version.
        iotest::writeFile(bundle / "Info.json", "{\"CFBundleShortVersionString\": \"" + v + "\"}");
    }
    void setSystem(const std::string& version) {
        platform::DeviceProfile d = device;
        d.systemVersion = version;
        platform::setCurrentDevice(d);
    }
    // The checks' answers after advancing the clock by days before each.
    std::vector<bool> checks(int count, double daysBefore = 0) {
        std::vector<bool> out;
        for (int i = 0; i < count; ++i) {
            // The clock also moves before the first check, so the last of n checks comes (n - 1) x
            // daysBefore after the first: checks(4, 1.0) ends 3 days in.
            wall.advanceSeconds(daysBefore * DAY);
            out.push_back(apprater::check(config));
        }
        return out;
    }

    iotest::FolderGuard folders;
    iotest::TempDir data, bundle;
    lang::clock::ManualWallClock wall;
    platform::UrlLauncher::Recorder opened;
    platform::DeviceProfile device;
    lang::Ptr<platform::Window> window;
    apprater::Config config;
};

TEST_F(AppRaterTest, DefaultsNeedFiveChecksAndThreeDays) {
    EXPECT_TRUE(apprater::isSupported());
    EXPECT_EQ(checks(4, 1.0), (std::vector<bool>{false, false, false, false}));
    // Runs at the same clock value as the fourth check: 3 days since the first meet the limit
    // exactly, and the count rises from 4 to 5.
    EXPECT_TRUE(apprater::check(config)) << "fifth check, four days after the first";
    EXPECT_EQ(apprater::getInt("tryCount", -1), 5);
}

TEST_F(AppRaterTest, FifthCheckBeforeThreeDaysWaits) {
    // The first check stamps the time and the fifth comes 4 x 0.5 = 2 days later, so the uses
    // suffice and only the days are short.
    EXPECT_EQ(checks(5, 0.5), (std::vector<bool>{false, false, false, false, false}));  // two days in
    wall.advanceSeconds(DAY - 1);
    EXPECT_FALSE(apprater::check(config)) << "a second before three days";
    wall.advanceSeconds(1);
    EXPECT_TRUE(apprater::check(config));
}

TEST_F(AppRaterTest, ZeroUsesAndOneDay) {
    config.usesUntilPrompt = 0;
    config.daysUntilPrompt = 1.0;
    // One use satisfies a threshold of 0, but this check has just stamped the time, so 0 days have
    // passed.
    EXPECT_FALSE(apprater::check(config));
    wall.advanceSeconds(DAY - 1);
    EXPECT_FALSE(apprater::check(config));
    wall.advanceSeconds(1);
    EXPECT_TRUE(apprater::check(config));
}

TEST_F(AppRaterTest, LaterSwitchesToTheRepeatThresholdsFromTheAnswer) {
    config.usesUntilPrompt = 1;
    config.daysUntilPrompt = 0;
    EXPECT_TRUE(apprater::check(config));
    wall.advanceSeconds(100);
    apprater::answer(apprater::ANSWER_LATER, nullptr);
    EXPECT_TRUE(apprater::getBool("userPromptedLater", false));
    EXPECT_EQ(apprater::getInt("tryCount", -1), 0);
    // Ten checks are needed, and seven days from the answer.
    EXPECT_EQ(checks(9, 1.0), std::vector<bool>(9, false));
    EXPECT_TRUE(apprater::check(config)) << "tenth check, nine days later";
    EXPECT_TRUE(opened.opened.empty());
}

TEST_F(AppRaterTest, NoAndYesEndThePromptsAndYesOpensTheStore) {
    config.usesUntilPrompt = 0;
    config.daysUntilPrompt = 0;
    for (int response : {apprater::ANSWER_NO, apprater::ANSWER_YES}) {
        // Clears the no of the first round, which would otherwise make the check of the yes round
        // return false.
        util::RegistryAccessor().getRegistry()["tesslo"]["Apprater"] = util::JSON();
        EXPECT_TRUE(apprater::check(config));
        std::vector<int> results;
        apprater::answer(response, [&](int r) { results.push_back(r); });
        // With both thresholds at 0 and 30 days between checks, only the recorded answer can hold
        // the prompt back.
        EXPECT_EQ(checks(3, 30.0), std::vector<bool>(3, false)) << response;
        if (response == apprater::ANSWER_YES) {
            // The no round opened nothing, so the single URL belongs to the yes.
            ASSERT_EQ(opened.opened.size(), 1u);
            EXPECT_EQ(opened.opened[0], pf::AppStoreLauncher::storeURL("123456", true));
            EXPECT_TRUE(results.empty()) << "the URL variant reports nothing";
            EXPECT_TRUE(apprater::getBool("userHasRated", false));
        } else {
            EXPECT_TRUE(opened.opened.empty());
            EXPECT_TRUE(apprater::getBool("userHasDeclined", false));
        }
    }
}

TEST_F(AppRaterTest, StoredTimeInTheFutureIsReset) {
    // Ten days ahead of the clock, so the next check must replace it with the current time instead
    // of counting from it.
    apprater::setDouble("storedTime", wall.seconds() + 10 * DAY);
    apprater::check(config);
    EXPECT_EQ(apprater::getDouble("storedTime", 0), std::floor(wall.seconds()));
}

TEST_F(AppRaterTest, NowIsInWholeSeconds) {
    // The fraction of .75 shows that the time is rounded down and not to the nearest second.
    wall.setSeconds(1767225600.75);
    apprater::check(config);
    EXPECT_EQ(apprater::getDouble("storedTime", 0), 1767225600.0);
}

TEST_F(AppRaterTest, MajorMinorVersionResets) {
    EXPECT_EQ(apprater::majorMinor("1.4.2"), "1.4");
    EXPECT_EQ(apprater::majorMinor("1.4"), "1.4");
    EXPECT_EQ(apprater::majorMinor("3"), "3");
    EXPECT_EQ(apprater::majorMinor(""), "");

    apprater::check(config);
    EXPECT_EQ(apprater::getString("versionString", ""), "1.4.2");
    apprater::answer(apprater::ANSWER_NO, nullptr);
    setVersion("1.4.10");
    apprater::check(config);
    EXPECT_TRUE(apprater::getBool("userHasDeclined", false)) << "a patch update keeps the answer";
    EXPECT_EQ(apprater::getString("versionString", ""), "1.4.10");
    // Without this step the old and the new stored time would be equal, and the expectation on
    // storedTime below would prove nothing.
    wall.advanceSeconds(5 * DAY);
    setVersion("1.5");
    const int before = apprater::getInt("tryCount", 0);
    EXPECT_GT(before, 0);
    apprater::check(config);
    // A default of true tells a flag written as false from one that is merely absent.
    EXPECT_FALSE(apprater::getBool("userHasDeclined", true));
    EXPECT_FALSE(apprater::getBool("userHasRated", true));
    EXPECT_FALSE(apprater::getBool("userPromptedLater", true));
    // The check first raised the count and then reset it, so the result is 0 and not 1.
    EXPECT_EQ(apprater::getInt("tryCount", -1), 0);
    EXPECT_EQ(apprater::getDouble("storedTime", 0), std::floor(wall.seconds()));
    EXPECT_EQ(apprater::getString("versionString", ""), "1.5");
}

TEST_F(AppRaterTest, FirstCheckOfAnInstallationResetsNothing) {
    apprater::setBool("userHasDeclined", true);
    apprater::check(config);
    EXPECT_TRUE(apprater::getBool("userHasDeclined", false));
}

TEST_F(AppRaterTest, OldSystemsTryTheProductPageFirst) {
    platform::StoreProductViewController::setSupported(true);
    setSystem("7.1");
    std::vector<int> results;
    apprater::answer(apprater::ANSWER_YES, [&](int r) { results.push_back(r); });
    EXPECT_TRUE(opened.opened.empty());
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results[0], 0);

    results.clear();
    config.skipProductPage = 1;
    // Opening the store reads the config kept by the last check, so the changed field has to pass
    // through one first.
    apprater::check(config);
    apprater::answer(apprater::ANSWER_YES, [&](int r) { results.push_back(r); });
    EXPECT_EQ(opened.opened.size(), 1u) << "skipProductPage uses the URL";

    config.skipProductPage = 0;
    apprater::check(config);
    setSystem("8.0");
    apprater::answer(apprater::ANSWER_YES, [&](int r) { results.push_back(r); });
    EXPECT_EQ(opened.opened.size(), 2u);
    EXPECT_TRUE(results.empty());
}

TEST_F(AppRaterTest, ProductPageReportsAtTheRequestAndWhenItOpensOrFails) {
    platform::StoreProductViewController::setSupported(true);
    setSystem("7.1");
    for (bool found : {true, false}) {
        platform::StoreProductViewController::setLoadScript({found, ""});
        std::vector<int> results;
        apprater::answer(apprater::ANSWER_YES, [&](int r) { results.push_back(r); });
        // The launch itself reports 0 before the page has loaded; processing the events then adds
        // the page's own outcome, giving {0, 0} when found and {0, 1} when not.
        EXPECT_EQ(results, std::vector<int>{0});
        lang::event::processEvents(0.0f);
        EXPECT_EQ(results, (std::vector<int>{0, found ? 0 : 1})) << found;
        // Takes the page down so that the second round can present its own.
        window->rootViewController()->dismissViewController(false);
    }
    EXPECT_TRUE(opened.opened.empty());
}

TEST_F(AppRaterTest, AlertAnswersAreRecordedAndReported) {
    Events events;
    struct Case {
        int result;
        const char* answer;
        const char* launched;
        const char* flag;
    };
    const Case cases[] = {{10, "YES", "1", "userHasRated"}, {9, "NO", "0", "userHasDeclined"},
                          {8, "LATER", "0", "userPromptedLater"}, {1, "LATER", "0", "userPromptedLater"}};
    int seen = 0;
    for (const Case& c : cases) {
        // All flags start at false in each round. The last two cases expect the same flag, so the
        // fourth would otherwise pass on what the third left behind.
        util::RegistryAccessor().getRegistry()["tesslo"]["Apprater"]["userHasRated"] = false;
        util::RegistryAccessor().getRegistry()["tesslo"]["Apprater"]["userHasDeclined"] = false;
        util::RegistryAccessor().getRegistry()["tesslo"]["Apprater"]["userPromptedLater"] = false;
        // A count of 4 separates the outcomes: "later" sets it to 0, yes and no leave it alone.
        apprater::setInt("tryCount", 4);
        wall.advanceSeconds(60);
        events.records.clear();
        apprater::alertBoxListener().onAlertBoxButtonClicked(nullptr, c.result);
        // Follows promptCount, which starts at 0 in the fresh registry and is not reset between
        // rounds, so times_seen runs from 1 to 4.
        ++seen;
        ASSERT_EQ(events.records.size(), 1u);
        const auto& r = events.records[0];
        EXPECT_EQ(r.name, "AppRater");
        EXPECT_EQ(r.params, (std::map<std::string, std::string>{{"times_seen", std::to_string(seen)},
                                                               {"app_rating_launched", c.launched},
                                                               {"answer", c.answer},
                                                               {"shown_because", ""}}))
            << c.result;
        EXPECT_TRUE(apprater::getBool(c.flag, false)) << c.result;
        EXPECT_EQ(apprater::getDouble("storedTime", 0), std::floor(wall.seconds()));
        EXPECT_EQ(apprater::getInt("tryCount", -1), std::string(c.answer) == "LATER" ? 0 : 4);
    }
    EXPECT_EQ(opened.opened.size(), 1u) << "only the yes opens the store";
}

TEST_F(AppRaterTest, ValuesOfTheWrongTypeReadAsDefaults) {
    {
        // The inner scope ends this accessor before the getters below open their own.
        util::RegistryAccessor a;
        util::JSON& n = a.getRegistry()["tesslo"]["Apprater"];
        n["tryCount"] = std::string("seven");
        n["storedTime"] = true;
        n["userHasDeclined"] = 1;
        n["versionString"] = 2;
    }
    EXPECT_EQ(apprater::getInt("tryCount", 3), 3);
    EXPECT_EQ(apprater::getDouble("storedTime", 2.5), 2.5);
    EXPECT_FALSE(apprater::getBool("userHasDeclined", false));
    EXPECT_EQ(apprater::getString("versionString", "d"), "d");
    apprater::check(config);
    // The text "seven" reads as 0, and the check then adds 1 and stores a proper number.
    EXPECT_EQ(apprater::getInt("tryCount", -1), 1) << "counted from the default";
    EXPECT_EQ(apprater::getString("versionString", ""), "1.4.2");
    apprater::setDouble("storedTime", 12.5);
    // The same stored number serves both getters; the integer one drops the .5.
    EXPECT_EQ(apprater::getInt("storedTime", 0), 12);
}

}  // namespace
