// The application loop on the headless host: a bounded run, a quit, and the
// launch inputs it hands the delegate.
#include "FrameworkTestSupport.h"

#include <framework/ApplicationMain.h>
#include <framework/ExitHook.h>
#include <io/AppFolders.h>
#include <lang/Clock.h>
#include <notifications/LocalNotificationCenter.h>

using framework::App;

namespace fwtest {
namespace {

struct ApplicationMainTest : FrameworkTest {
    void SetUp() override {
        FrameworkTest::SetUp();
        framework::setExitHook([](int code) { note("exit " + std::to_string(code)); });
        host.reset(new RecordingHost(hostOptions));
        run.bundlePath = dir / "bundle";
    }
    framework::RunOptions run;
};

TEST_F(ApplicationMainTest, BoundedRunEndsThroughTerminateAndTheExitHook) {
    run.maxFrames = 3;
    EXPECT_EQ(framework::runApplication(*host, run), 0);
    int updates = 0;
    for (const std::string& line : journal()) updates += line.compare(0, 10, "app.update") == 0;
    EXPECT_EQ(updates, 3);
    const char* order[] = {"app.init", "app.activate 1", "app.update 3 0.0166", "app.activate 0", "app.destroy",
                           "host.destroyWindow", "exit 0"};
    for (size_t i = 1; i < sizeof(order) / sizeof(*order); ++i)
        EXPECT_LT(indexOf(order[i - 1]), indexOf(order[i])) << order[i];
    // Each frame advanced the manual clock by one refresh.
    EXPECT_EQ(host->refreshes(), 3);
    EXPECT_EQ(host->presents(), 0);  // the recording app does not present
}

// A bounded run whose application loses the focus ends after its refreshes,
// although no frame reaches the application any more.
TEST_F(ApplicationMainTest, BoundedRunEndsWhileTheApplicationIsInactive) {
    // A host that quits by itself long after the run's end: the loop must not need it.
    struct BoundedHost : RecordingHost {
        using RecordingHost::RecordingHost;
        void waitForRefresh() override {
            RecordingHost::waitForRefresh();
            if (refreshes() == 1000) injectQuit();
        }
    };
    host.reset();  // one manual clock at a time
    host.reset(new BoundedHost(hostOptions));
    run.maxFrames = 6;
    hooks().create = [this](framework::OSInterface* os, gr::Context* context) -> App* {
        auto* app = new RecordingApp(os, context);
        app->onUpdate = [this, app] {
            if (app->steps.size() == 2) host->injectFocus(false);
        };
        return app;
    };
    EXPECT_EQ(framework::runApplication(*host, run), 0);
    EXPECT_EQ(host->refreshes(), 6);
    int updates = 0;
    for (const std::string& line : journal()) updates += line.compare(0, 10, "app.update") == 0;
    EXPECT_EQ(updates, 2);
    EXPECT_LT(indexOf("app.activate 0"), indexOf("exit 0"));
}

TEST_F(ApplicationMainTest, QuitFromTheHostTerminates) {
    host->injectQuit();
    EXPECT_EQ(framework::runApplication(*host, run), 0);
    EXPECT_FALSE(has("app.update"));
    EXPECT_LT(indexOf("app.destroy"), indexOf("exit 0"));
    EXPECT_FALSE(App::hasInstance());
}

TEST_F(ApplicationMainTest, LaunchInputsReachTheDelegate) {
    // A notification that fell due while the program was not running, in the
    // store of the application-data folder; another store in the folder that was
    // current before the launch set the folders is not read.
    {
        lang::clock::ManualWallClock wall(1000.0);
        const auto scheduleIn = [](const std::string& folder, const char* event) {
            ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
            io::setAppDataPath(folder);
            platform::LocalNotification due;
            due.fireDate = 999.0;
            due.userInfo["eventName"] = event;
            platform::LocalNotificationCenter::shared().schedule(due);
            platform::LocalNotificationCenter::shared().reset();  // the program ends
        };
        scheduleIn(dir / "data/plumora/", "EID_REWARD");
        scheduleIn(dir / "current/", "EID_STRAY");
        std::string seenEvent;
        hooks().launchOptions = [&](const framework::LaunchOptions& o) {
            seenEvent = o.localNotification ? o.localNotification->userInfo.at("eventName") : "none";
            note(std::string("launch url ") + o.url);
            return false;
        };
        run.launch.url = "plumora://shop";
        run.launch.sourceApplication = "org.example.browser";
        host->injectQuit();
        framework::runApplication(*host, run);
        EXPECT_EQ(seenEvent, "EID_REWARD");
        EXPECT_EQ(io::getAppDataPath(), dir / "data/plumora/");
        // The stray store is left as it was: the delivered notification left the right one.
        const auto stored = [&](const std::string& folder) {
            return platform::LocalNotificationCenter::parse(iotest::readFile(dir / (folder + "/LocalNotifications.json")));
        };
        EXPECT_EQ(1u, stored("current").size());
        EXPECT_TRUE(stored("data/plumora").empty());
    }
    EXPECT_TRUE(has("launch url plumora://shop"));
    EXPECT_LT(indexOf("app.init"), indexOf("app.openedFrom org.example.browser"));
    EXPECT_LT(indexOf("app.activate 1"), indexOf("app.loadFromURL plumora://shop"));
}

}  // namespace
}  // namespace fwtest
