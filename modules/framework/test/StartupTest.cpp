// The delegate's launch and start-up on the headless host: the order of the
// steps, the context's size and orientation, the orientation rules, opened URLs,
// notifications, the push token and the teardown.
#include "FrameworkTestSupport.h"

#include <io/AppFolders.h>
#include <lang/EventProcessor.h>
#include <notifications/LocalNotificationCenter.h>
#include <notifications/RemoteNotificationCenter.h>
#include <pf/LocalNotifications.h>
#include <pf/RemoteNotifications.h>

#include <framework/GameController.h>

using framework::App;
using gr::Context;

namespace fwtest {
namespace {

// Writes each relayed item to the journal, so its place among the launch steps can be checked. The
// ending " app" or " no-app" tells whether the application existed at the time of the call.
struct RelayListener : pf::RemoteNotificationsListener {
    void onRemoteNotification(const std::string& payload) override {
        note("relay.payload " + payload + (App::hasInstance() ? " app" : " no-app"));
    }
    // The brackets make an empty token visible as "[]".
    void onDeviceTokenReceived(const std::string& token) override { note("relay.token [" + token + "]"); }
};

struct LocalListener : pf::LocalNotificationsListener {
    void onLocalNotification(const std::string& name) override { note("local " + name); }
};

using StartupTest = FrameworkTest;

// Launches with a remote notification in the options and follows it through: the game's hook sees
// the payload first, and listeners receive it after the application is initialised.
TEST_F(StartupTest, LaunchRunsItsStepsInOrder) {
    RelayListener relay;
    pf::RemoteNotifications::addListener(&relay);
    framework::LaunchOptions options;
    options.remoteNotification = util::PlatformObject::dictionary();
    options.remoteNotification->set("aps", util::PlatformObject::string("hi"));
    hooks().launchOptions = [](const framework::LaunchOptions& o) {
        note(std::string("game.sawPayload ") + (o.remoteNotification ? "yes" : "no"));
        return true;
    };
    // The host has to exist before the launch so that a badge can be set on it.
    makeDelegate();
    host->setBadgeNumber(5);
    // Read after the test's own badge write, so that the difference counts the writes of the
    // launch alone.
    const int writesBefore = host->badgeWrites();
    EXPECT_TRUE(controller->didFinishLaunchingWithOptions(options));

    // These are prefixes, each compared with the one before it, so the neighbouring pairs together
    // fix the whole order.
    const char* order[] = {"game.launchOptions", "game.sawPayload yes", "game.configureApp",
                           "host.createWindow 768x1024", "host.createGLContext 16", "host.showWindow",
                           "game.createApp", "app.construct", "app.init", "relay.payload"};
    for (size_t i = 1; i < sizeof(order) / sizeof(*order); ++i)
        EXPECT_LT(indexOf(order[i - 1]), indexOf(order[i])) << order[i - 1] << " before " << order[i];
    EXPECT_TRUE(has("relay.payload {")) << "payload relayed as JSON text";
    // Checks the last journal entry, so the relay is also the final step. The leading space
    // matters, because " no-app" ends in "-app" and so does not match.
    EXPECT_EQ(journal().back().substr(journal().back().size() - 4), " app");
    // The launch clears the badge and the relayed notification clears it again.
    EXPECT_EQ(host->badgeWrites() - writesBefore, 2);
    EXPECT_EQ(host->badgeNumber(), 0);
}

// Checks the state after a launch that has not yet become active, from the context and the view
// down to folders and observers.
TEST_F(StartupTest, StartUpBuildsTheWholePlatform) {
    hooks().configure = [](App::Configuration& c, framework::OSInterface* os) {
        EXPECT_NE(os, nullptr);
        EXPECT_EQ(c.width, 768);  // the screen, before the game writes its own
        EXPECT_EQ(c.height, 1024);
        c.renderer = {Context::PLATFORM_GLES2};
        // Writing a size here has no effect on the context, which keeps the screen's 768 by 1024.
        // The bits and the depth flag do count and show up in the GL context entry.
        c.width = 100;  // not used afterwards
        c.height = 50;
        c.bits = 32;
        c.depthbuffer = true;
    };
    launch();
    ASSERT_NE(controller->context(), nullptr);
    EXPECT_EQ(controller->context()->getWidth(), 768);
    EXPECT_EQ(controller->context()->getHeight(), 1024);
    EXPECT_TRUE(has("host.createGLContext 32 depth"));
    EXPECT_EQ(controller->app(), App::getInstance());
    EXPECT_EQ(app()->context, controller->context());
    EXPECT_EQ(app()->getOSInterface(), controller->os());
    EXPECT_FALSE(controller->os()->isPaused());
    EXPECT_TRUE(controller->isUpdateAllowed());
    // Updating is allowed and not paused, but the link is not created until the application
    // becomes active.
    EXPECT_EQ(controller->displayLink(), nullptr);
    // Window, root controller and view.
    ASSERT_NE(controller->window(), nullptr);
    EXPECT_TRUE(controller->window()->isKeyWindow());
    EXPECT_EQ(controller->window()->rootViewController().ptr(), controller->getViewController());
    EXPECT_EQ(controller->getViewController()->eaglView(), controller->getView());
    EXPECT_EQ(controller->getView()->getBackingWidth(), 768);  // built when the view appeared
    // Folders, each ending in "/".
    EXPECT_EQ(io::getBundlePath(), dir / "bundle/");
    // SetUp pointed XDG_DATA_HOME at the data folder, so the launch must have replaced the path
    // that SetUp set directly.
    EXPECT_EQ(io::getAppDataPath(), dir / "data/plumora/");
    EXPECT_EQ(io::getCachePath().back(), '/');
    // The controller handler observes connections.
    EXPECT_EQ(framework::GameControllerCenter::shared().observerCount(), 1u);
}

// The window is sized in points, 320 by 568, while context and view use pixels, 640 by 1136. The
// tablet size written by the hook must not get through.
TEST_F(StartupTest, ContextUsesTheProfilesPortraitPixels) {
    platform::setCurrentDevice(platform::DeviceProfile::phone());
    hooks().configure = [](App::Configuration& c, framework::OSInterface*) {
        defaultConfigure(c);
        c.width = 768;
        c.height = 1024;
    };
    launch();
    EXPECT_TRUE(has("host.createWindow 320x568"));
    EXPECT_EQ(controller->context()->getWidth(), 640);
    EXPECT_EQ(controller->context()->getHeight(), 1136);
    EXPECT_EQ(controller->getView()->getBackingWidth(), 640);
    EXPECT_EQ(controller->getView()->getBackingHeight(), 1136);
}

// With an empty list the start follows the status bar, where value 1 gives orientation 0 and value
// 3 gives orientation 1. With a list, a status bar orientation that is not allowed gives way to
// the first entry.
TEST_F(StartupTest, StartOrientationFollowsTheRules) {
    using O = Context::OrientationType;
    // In the phone case with status bar 2, upside down is refused, but the first entry of the list
    // is itself ORIENTATION_2, so the result is still 2.
    struct Case {
        bool phone;
        int statusBar;
        std::vector<O> allowed;
        int expected;
    } cases[] = {
        {false, 1, {}, 0},                                                // empty list: the status bar's
        {false, 3, {}, 1},                                                // landscape status bar, empty list
        {false, 1, {Context::ORIENTATION_1, Context::ORIENTATION_3}, 1},  // landscape only: first listed
        {false, 1, {Context::ORIENTATION_3, Context::ORIENTATION_1}, 3},
        {false, 2, {Context::ORIENTATION_2, Context::ORIENTATION_0}, 2},  // upside down on a tablet
        {true, 2, {Context::ORIENTATION_2, Context::ORIENTATION_0}, 2},   // refused on a phone: first entry
        {true, 1, {Context::ORIENTATION_0, Context::ORIENTATION_2}, 0},
    };
    for (const Case& c : cases) {
        platform::DeviceProfile d = c.phone ? platform::DeviceProfile::phone() : platform::DeviceProfile::tablet();
        d.statusBarOrientation = c.statusBar;
        platform::setCurrentDevice(d);
        // Copied so that the hook owns its list and does not refer to the table.
        const std::vector<O> allowed = c.allowed;
        hooks().configure = [allowed](App::Configuration& cfg, framework::OSInterface*) {
            defaultConfigure(cfg);
            cfg.autoOrientations = allowed;
        };
        launch();
        EXPECT_EQ(controller->config().orientation, c.expected) << "status bar " << c.statusBar;
        EXPECT_EQ(controller->context()->getOrientation(), c.expected);
        // Orientations 1 and 3 lie on their side, so the profile's portrait height becomes the
        // expected width.
        const bool landscape = c.expected == 1 || c.expected == 3;
        EXPECT_EQ(controller->context()->getWidth(), landscape ? d.heightPixels : d.widthPixels);
        EXPECT_EQ(controller->getView()->getBackingWidth(), landscape ? d.heightPixels : d.widthPixels);
        // Both are removed so that the next case launches from nothing on the new device profile.
        // The host is kept.
        controller.reset();
        App::destroyInstance();
    }
}

// Each case starts at orientation 0 and then turns the device once. Device value 3 leads to
// context orientation 1 and value 2 to orientation 2, provided the list and the device allow it.
TEST_F(StartupTest, DeviceRotationWithinTheAllowedOrientations) {
    struct Case {
        bool phone;
        std::vector<Context::OrientationType> allowed;
        int rotateTo;
        int expected;  // context orientation afterwards
    } cases[] = {
        {false, {}, 3, 0},                                                            // empty list: ignored
        {false, {Context::ORIENTATION_0, Context::ORIENTATION_1}, 3, 1},
        {false, {Context::ORIENTATION_0, Context::ORIENTATION_1}, 4, 0},              // not listed
        {false, {Context::ORIENTATION_0, Context::ORIENTATION_2}, 2, 2},
        {true, {Context::ORIENTATION_0, Context::ORIENTATION_2}, 2, 0},               // phone: no upside down
        {false, {Context::ORIENTATION_0, Context::ORIENTATION_1}, 5, 0},              // face up
        {false, {Context::ORIENTATION_0, Context::ORIENTATION_1}, 0, 0},              // unknown
    };
    for (const Case& c : cases) {
        platform::setCurrentDevice(c.phone ? platform::DeviceProfile::phone() : platform::DeviceProfile::tablet());
        const auto allowed = c.allowed;
        hooks().configure = [allowed](App::Configuration& cfg, framework::OSInterface*) {
            defaultConfigure(cfg);
            cfg.autoOrientations = allowed;
        };
        launch();
        // Forgets the launch, so that an orientationChanged entry can come only from the rotation.
        journal().clear();
        platform::rotateDevice(c.rotateTo);
        EXPECT_EQ(controller->context()->getOrientation(), c.expected) << "rotated to " << c.rotateTo;
        // A refused turn must leave the game uninformed as well as the context unchanged.
        EXPECT_EQ(has("app.orientationChanged"), c.expected != 0) << "rotated to " << c.rotateTo;
        if (c.expected == 1) {
            // Turning the 768 by 1024 tablet makes 1024 the width, for the context and for the
            // view's buffer.
            EXPECT_EQ(controller->context()->getWidth(), 1024);
            EXPECT_EQ(controller->getView()->getBackingWidth(), 1024);  // the view turned with it
        }
        controller.reset();
        App::destroyInstance();
    }
}

// Opening a URL on a controller that has not launched must first bring up the application, then
// tell it the source, and then hand it the URL.
TEST_F(StartupTest, OpenedURLBeforeStartUpStartsItFirst) {
    std::vector<std::string> seen;
    lang::Ptr<lang::event::Link> link = lang::event::EventProcessor::getDefault().doListen(
        App::EVENT_LOAD_FROM_URL, [&](const std::string& url, const std::string& source) {
            // The "|app" ending records that the application existed when the event was sent.
            seen.push_back(url + "|" + source + (App::hasInstance() ? "|app" : ""));
        });
    // Makes the controller without launching it, because openURL is expected to do that.
    makeDelegate();
    EXPECT_TRUE(controller->openURL("plumora://level/3", "org.example.mail"));
    EXPECT_LT(indexOf("app.init"), indexOf("app.openedFrom org.example.mail"));
    EXPECT_LT(indexOf("app.openedFrom"), indexOf("app.loadFromURL plumora://level/3"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "plumora://level/3|org.example.mail|app");
    // A second URL goes to the same application object.
    App* first = App::getInstance();
    controller->openURL("plumora://x", "");
    EXPECT_EQ(App::getInstance(), first);
    // An empty source leaves nothing between the two bars, and the event is still sent.
    EXPECT_EQ(seen.back(), "plumora://x||app");
}

// Covers the three outcomes of a registration: a token, no token and an error. The last one must
// appear in the log under the controller's tag.
TEST_F(StartupTest, PushTokenAndFailure) {
    RelayListener relay;
    pf::RemoteNotifications::addListener(&relay);
    iotest::LogCapture logs;
    launch();
    // The length is given because the third byte is zero and would otherwise end the string. Each
    // byte becomes two upper-case hex digits, so the four bytes read 01AB00FF.
    controller->didRegisterForRemoteNotificationsWithDeviceToken(std::string("\x01\xab\x00\xff", 4));
    controller->didRegisterForRemoteNotificationsWithDeviceToken(std::nullopt);
    controller->didFailToRegisterForRemoteNotificationsWithError("no network");
    EXPECT_TRUE(has("relay.token [01AB00FF]"));
    // A missing token is still relayed, as an empty string.
    EXPECT_TRUE(has("relay.token []"));
    bool logged = false;
    for (const auto& r : logs.records)
        logged = logged || (r.level == lang::log::ERROR && r.tag == "AppController" &&
                            r.message == "Push notification registration failed: no network");
    EXPECT_TRUE(logged);
}

// Uses the notification centre in place of a direct call, to show that a token registered there
// finds its way through the controller to the listener.
TEST_F(StartupTest, StandInsReachTheDelegate) {
    RelayListener relay;
    pf::RemoteNotifications::addListener(&relay);
    LocalListener local;
    pf::LocalNotifications::addListener(&local);
    makeDelegate();
    controller->connectPlatformServices();
    launch();
    platform::RemoteNotificationCenter& remote = platform::RemoteNotificationCenter::shared();
    remote.setScriptedToken(std::string("\x10\x20", 2));
    remote.registerForRemoteNotifications();
    // Runs the event queue once before looking for the token in the journal.
    lang::event::EventProcessor::getDefault().process(0);
    EXPECT_TRUE(has("relay.token [1020]"));

    host->setBadgeNumber(3);
    platform::LocalNotification with, without;
    // The listener receives the text stored under this key, not the notification itself.
    with.userInfo["eventName"] = "EID_DAILY";
    controller->didReceiveLocalNotification(with);
    EXPECT_EQ(host->badgeNumber(), 0);
    EXPECT_TRUE(has("local EID_DAILY"));
    journal().clear();
    // Set again, to show that the badge is cleared even when the notification names no event.
    host->setBadgeNumber(3);
    controller->didReceiveLocalNotification(without);  // no "eventName": nobody told
    EXPECT_EQ(host->badgeNumber(), 0);
    EXPECT_FALSE(has("local"));
    // The listener is a local of this test, so it is taken off the list before it goes out of
    // scope.
    pf::LocalNotifications::removeListener(&local);
}

// Starts from a running loop, so that terminating has to stop it, silence the audio, destroy the
// application and close the window, in that order.
TEST_F(StartupTest, TerminateStopsTearsDownAndReleases) {
    launchActive();
    ASSERT_NE(controller->displayLink(), nullptr);
    // Removes the entries of the launch and activation, so that the order below describes the
    // termination alone.
    journal().clear();
    controller->applicationWillTerminate();
    const char* order[] = {"app.activate 0", "app.activateAudio 0", "app.destroy", "host.destroyWindow"};
    for (size_t i = 1; i < 4; ++i) EXPECT_LT(indexOf(order[i - 1]), indexOf(order[i])) << order[i];
    EXPECT_FALSE(App::hasInstance());
    EXPECT_EQ(controller->context(), nullptr);
    EXPECT_EQ(controller->os(), nullptr);
    EXPECT_EQ(controller->displayLink(), nullptr);
    // The configuration is emptied too, although the launch had put one renderer in it.
    EXPECT_EQ(controller->config().renderer.size(), 0u);
    EXPECT_EQ(framework::GameControllerCenter::shared().observerCount(), 0u);
    EXPECT_FALSE(has("host.destroyGLContext"));  // the view controller still holds the view
    // Releasing the controller lets go of the last holder of the view, and the GL context goes
    // with it.
    controller.reset();
    EXPECT_TRUE(has("host.destroyGLContext"));
}

}  // namespace
}  // namespace fwtest
