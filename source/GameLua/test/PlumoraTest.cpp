// The application class: the first frame's start-up, and the frame's zoom, keys,
// volume and activation, driven as the frame loop drives it.
#include "GameLuaFixture.h"

#include <GameLua/Plumora.h>
#include <device/DeviceProfile.h>
#include <notifications/PayloadJSON.h>
#include <util/JSON.h>
#include <util/PlatformObject.h>
#include <audio/AudioFormat.h>
#include <game/LuaResources.h>
#include <lang/Clock.h>

namespace gameluatest {
namespace {

// Drives a Plumora object frame by frame against small Lua scripts packed into a temporary bundle.
// The scripts append each call they receive to the Lua table calls, and the tests compare that
// list with what a frame should have caused. The first update creates the GameLua object, so a
// test goes through started() before it reads scripts, key tables or settings from it. Input such
// as keys, wheel and touches is mostly queued on the application and takes effect in the next
// frame. The launch option tests need no application object: they work on static launch properties
// and the global current device, which they put back afterwards.
const char STARTUP_LOGIC[] =
    "record('loaded', _G.tostring(starTable ~= nil), _G.tostring(achieved))\n"
    "function update(scaledDt, dt) record('update', dt) end\n";

struct PlumoraTest : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        framework::App::Configuration config;
        Plumora::configure(config);
        // RECORDING_LOGIC has to come first, because STARTUP_LOGIC calls record as soon as the
        // chunk runs. The update function defined last is the one that stays in force.
        packScript("scripts/gamelogic.lua", std::string(RECORDING_LOGIC) + STARTUP_LOGIC);
        packScript("scripts/starLimits.lua", "level1 = 3");
        // The parent folder is listed first because mkdir creates only the last component of a
        // path and fails when the folder above it is absent.
        for (const char* folder : {"bundle/data/scripts/gamecenter", "bundle/data/scripts/gamecenter/ipad"})
            mkdir((dir / folder).c_str(), 0777);
        // The word 'yes' turns up in the recorded "loaded(true,yes)", which shows that the
        // achievements are read, from the ipad folder, before the game logic runs.
        packScript("scripts/gamecenter/ipad/achievements.lua", "achieved = 'yes'");
        plumora = std::make_unique<Plumora>(&os, &context);
        plumora->init();
    }
    void TearDown() override {
        // The application goes first: it holds pointers to the fixture's os and context, and its
        // destructor still saves the settings.
        plumora.reset();
        GameLuaTest::TearDown();
    }
    // Runs the start-up frame and returns the game object it created. Before that update
    // getGameLua() has nothing to dereference. The reference is good only until plumora is reset
    // or replaced.
    GameLua& started() {
        plumora->update(&context, 3, 0.016f);
        return *plumora->getGameLua();
    }
    void clearCalls() { plumora->getGameLua()->set("calls", lua::LuaTable(plumora->getGameLua()->getState())); }
    // Copies the recorded calls in order, counting from 1 as Lua arrays do, then swaps in an empty
    // table. Each result therefore holds just what was recorded since the previous take or clear.
    std::vector<std::string> takeCalls() {
        std::vector<std::string> out;
        lua::LuaTable c = plumora->getGameLua()->get<lua::LuaTable>("calls");
        for (int i = 1, n = c.size(); i <= n; ++i) out.push_back(c.get<std::string>(i));
        clearCalls();
        return out;
    }
    // Bit 2 of flags runs the script's update and bit 1 its draw, so the default 3 does both.
    void frame(float dt, int flags = 3) { plumora->update(&context, flags, dt); }
    std::unique_ptr<Plumora> plumora;
};

TEST_F(PlumoraTest, TheFirstFrameOnlyStartsUp) {
    GameLua& game = started();
    EXPECT_EQ(plumora->getState(), 1);
    // The exact list matters: neither update() nor draw() is in it, although the frame was asked
    // for both. The start-up uses up the whole first frame.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"loaded(true,yes)", "updateValues()",
                                                     "onActivateAnalyticsEvents()", "createStartUpAssets()"}));
    // A step of 0.25 is cut to 0.1. The odd digits in the expected text are the float nearest to
    // 0.1 written with nine significant digits.
    frame(0.25f);
    const std::vector<std::string> second = takeCalls();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], "update(0.100000001)") << "the step is clamped to 0.1 s";
    EXPECT_EQ(second[1], "draw()");
    frame(0.05f, 2);
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"update(0.0500000007)"});
    frame(0.05f, 1);
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"draw()"});
    EXPECT_TRUE(game.get<bool>("gameCenterSupported") == false);
    EXPECT_TRUE(plumora->smoothZooming);
}

TEST_F(PlumoraTest, KeyTablesHoldEveryKeyName) {
    GameLua& game = started();
    for (int key = 0; key < framework::KEY_COUNT; ++key) {
        const char* name = framework::getKeyName(static_cast<framework::KeyType>(key));
        for (lua::LuaTable* t : {&game.keyPressedTable, &game.keyReleasedTable, &game.keyHoldTable}) {
            // Checking the type first tells a stored false from a missing entry, which a script
            // would see as nil.
            ASSERT_TRUE(t->isBoolean(name)) << name;
            EXPECT_FALSE(t->get<bool>(name));
        }
    }
}

TEST_F(PlumoraTest, DeviceInfoEveryStartUniqueDeviceInfoOnce) {
    // Counts over the whole service record, which outlives the application object. That is why the
    // second start below expects 2 device events in total, not 1.
    auto count = [&](const char* name) {
        int n = 0;
        for (const auto& e : services.record.analyticsEvents) n += e.first == name;
        return n;
    };
    started();
    EXPECT_EQ(count("Device Info"), 1);
    EXPECT_EQ(count("Unique Device Info"), 1);
    plumora.reset();  // saves settings with uniqueDeviceInfoCollected
    plumora = std::make_unique<Plumora>(&os, &context);
    started();
    EXPECT_EQ(count("Device Info"), 2);
    EXPECT_EQ(count("Unique Device Info"), 1);
}

TEST_F(PlumoraTest, VolumeStartsFromTheSettingsAndFollowsTheKeys) {
    // The master volume lives in the audio output (OpenAL's null driver here).
    ASSERT_NE(plumora->getLuaResources()->getResources().createAudioOutput(audio::AudioFormat(2, 16, 44100)),
              nullptr);
    // A value other than full volume is set beforehand, so the 1.0 expected after the start can
    // only come from the start-up itself.
    plumora->getLuaResources()->getResources().setMasterVolume(0.3f);
    GameLua& game = started();
    EXPECT_FLOAT_EQ(plumora->getLuaResources()->getMasterVolume(), 1.0f) << "no setting: full volume";
    struct Case {
        float before;
        framework::KeyType key;
        float after;
    };
    // One key press moves the volume by 0.1 and the result stays within 0 to 1: 0.95 + 0.1 stops
    // at 1.0, 0.05 - 0.1 stops at 0.0, and 0.5 becomes 0.6.
    for (const Case& c : {Case{0.95f, framework::KEY_VOLUME_UP, 1.0f}, Case{0.05f, framework::KEY_VOLUME_DOWN, 0.0f},
                          Case{0.5f, framework::KEY_VOLUME_UP, 0.6f}}) {
        plumora->getLuaResources()->getResources().setMasterVolume(c.before);
        plumora->keyDown(c.key);
        frame(0.01f);
        EXPECT_NEAR(plumora->getLuaResources()->getMasterVolume(), c.after, 1e-6);
        // The frame also writes the new volume into the script's settings table, so the key change
        // is there to be saved.
        EXPECT_NEAR(game.get<lua::LuaTable>("settings").get<float>("volume"), c.after, 1e-6);
    }
}

TEST_F(PlumoraTest, TheSavedVolumeIsUsed) {
    // Written after SetUp has called init() and still honoured, so the settings are read in the
    // first update.
    writeSave("settings.lua", "volume = 0.25");
    plumora->getLuaResources()->getResources().createAudioOutput(audio::AudioFormat(2, 16, 44100));
    started();
    EXPECT_FLOAT_EQ(plumora->getLuaResources()->getMasterVolume(), 0.25f);
}

TEST_F(PlumoraTest, OnlyFiveKeysAreCopied) {
    GameLua& game = started();
    // Press and release fall between two frames. Both events must still reach the script, while
    // the hold table stays false because the button is no longer down when the frame copies the
    // keys.
    plumora->keyDown(framework::KEY_LBUTTON);
    plumora->keyUp(framework::KEY_LBUTTON);
    plumora->keyDown(framework::KEY_A);
    takeCalls();
    frame(0.01f);
    EXPECT_TRUE(game.keyPressedTable.get<bool>("LBUTTON"));
    EXPECT_TRUE(game.keyReleasedTable.get<bool>("LBUTTON"));
    EXPECT_FALSE(game.keyHoldTable.get<bool>("LBUTTON"));
    EXPECT_FALSE(game.keyPressedTable.get<bool>("A"));
    frame(0.01f);
    EXPECT_FALSE(game.keyPressedTable.get<bool>("LBUTTON")) << "cleared once copied";
}

TEST_F(PlumoraTest, WheelZoomSteps) {
    started();
    struct Case {
        float zoom;
        bool shift;
        float after;
    };
    // With smoothing on, which is the state after start-up, the wheel would only set a target.
    // Off, mouseWheel changes zoom at once and no frame is needed.
    plumora->smoothZooming = false;
    // One notch multiplies by 1.2, so 1.0 gives 1.2 and 0.5 gives 0.6. With shift held the step is
    // much finer, 1.0 to 1.01, and a zoom of 100 does not grow further.
    for (const Case& c : {Case{1.0f, false, 1.2f}, Case{0.5f, false, 0.6f}, Case{1.0f, true, 1.01f},
                          Case{100.0f, false, 100.0f}}) {
        plumora->zoom = c.zoom;
        plumora->setKeyState(framework::KEY_SHIFT, c.shift);
        plumora->mouseWheel(1);
        EXPECT_NEAR(plumora->zoom, c.after, 1e-5) << c.zoom;
    }
    plumora->setKeyState(framework::KEY_SHIFT, false);
    EXPECT_TRUE(plumora->getGameLua()->cursorTable.get<bool>("wheelTriggered"));
    frame(0.01f);
    EXPECT_FALSE(plumora->getGameLua()->cursorTable.get<bool>("wheelTriggered"));
}

TEST_F(PlumoraTest, SmoothZoomEasesOutCubically) {
    started();
    plumora->zoom = 1.0f;
    plumora->mouseWheel(1);
    EXPECT_FLOAT_EQ(plumora->zoomTo, 1.2f);
    for (int i = 0; i < 5; ++i) frame(0.05f);  // 0.25 s
    // Half of a 0.5 s ease has passed: 1 - (1 - 0.5)^3 = 0.875 of the way from 1.0 to 1.2, which
    // is 1.0 + 0.2 * 0.875 = 1.175.
    EXPECT_NEAR(plumora->zoom, 1.175f, 1e-4);
    // Six more frames make 0.55 s, just past the end, so rounding in the summed steps cannot leave
    // the ease unfinished. An easing time of -1 then means that none is running.
    for (int i = 0; i < 6; ++i) frame(0.05f);
    EXPECT_FLOAT_EQ(plumora->zoom, 1.2f);
    EXPECT_EQ(plumora->zoomEasingTime, -1);

    plumora->toggleZoomSteps(3, 1, 2);
    for (int i = 0; i < 11; ++i) frame(0.1f);
    EXPECT_FLOAT_EQ(plumora->zoom, 1.5f) << "1.2 is nearest the level 1.0; the next is 1.5";
}

TEST_F(PlumoraTest, PinchAndFourFingers) {
    started();
    // Only the addresses are used, as identities that tell one finger from another across add,
    // update and remove. The integers themselves are never read.
    int f[4];
    plumora->zoom = 1.0f;
    plumora->addTouch({0, 0, &f[0]});
    plumora->addTouch({100, 0, &f[1]});
    // This frame sees both fingers and takes the starting distance, 100, and the starting zoom,
    // 1.0. Moving one finger to 150 then gives 1.0 * 150 / 100 = 1.5.
    frame(0.01f);
    plumora->updateTouch({150, 0, &f[1]});
    frame(0.01f);
    EXPECT_NEAR(plumora->zoom, 1.5f, 1e-5);
    plumora->removeTouch({150, 0, &f[1]});
    frame(0.01f);
    // The distance is 100 again. Had the first pinch's start been kept, the zoom would fall back
    // to 1.0.
    plumora->addTouch({0, 100, &f[1]});
    frame(0.01f);
    EXPECT_NEAR(plumora->zoom, 1.5f, 1e-5) << "a new pinch starts from the zoom it finds";
    plumora->addTouch({1, 1, &f[2]});
    plumora->addTouch({2, 2, &f[3]});
    plumora->setKeyState(framework::KEY_A, true);
    // Four touches at once make the frame drop all touches and release the keys, including the A
    // set just before.
    frame(0.01f);
    EXPECT_TRUE(plumora->getTouches().empty());
    EXPECT_FALSE(plumora->isKeyDown(framework::KEY_A));
}

TEST_F(PlumoraTest, ActivationPassesTheTimeInTheOtherState) {
    lang::clock::ManualClock clock(1000000);
    // The application from SetUp is replaced so that this one lives under the manual clock from
    // its construction on.
    plumora = std::make_unique<Plumora>(&os, &context);
    plumora->init();
    started();
    takeCalls();
    clock.advanceMillis(5000);
    plumora->activate(false);
    plumora->activate(true);
    const std::vector<std::string> calls = takeCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "gamePaused(5000)");
    EXPECT_EQ(calls[1], "gameResumed()") << "no time passed while inactive";
    plumora->activate(true);
    EXPECT_EQ(takeCalls()[0], "gameResumed()") << "-1: no earlier deactivation";
}

TEST(PlumoraLaunch, LaunchOptionsAreRecorded) {
    struct Case {
        const char* system;
        bool location, local, remote;
        bool result;
    };
    // A location launch returns true and hides the local notification, a local notification alone
    // is recorded but returns false, and a remote one returns true. System 3.2 records nothing and
    // returns false.
    const Case cases[] = {{"9.0", true, true, false, true},   {"9.0", false, true, false, false},
                          {"9.0", false, false, true, true},  {"3.2", true, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        // The properties are static, so without this reset one case would still see what the
        // previous one recorded.
        Plumora::launchProperties() = Plumora::LaunchProperties();
        platform::DeviceProfile device = platform::DeviceProfile::tablet();
        device.systemVersion = c.system;
        platform::setCurrentDevice(device);
        framework::LaunchOptions options;
        options.location = c.location;
        if (c.local) {
            platform::LocalNotification n;
            n.userInfo["eventName"] = "EID_DAILY";
            options.localNotification = n;
        }
        if (c.remote) {
            options.remoteNotification = util::PlatformObject::dictionary();
            options.remoteNotification->set("aps", util::PlatformObject::string("hi"));
        }
        EXPECT_EQ(Plumora::handleLaunchOptions(options), c.result);
        const Plumora::LaunchProperties& p = Plumora::launchProperties();
        const bool old = std::string(c.system) == "3.2";
        EXPECT_EQ(p.hasLocationOption, c.location && !old);
        // A location launch does not look at the local notification.
        EXPECT_EQ(p.hasLocalNotificationOption, c.local && !c.location && !old);
        EXPECT_EQ(p.localNotificationEventName, p.hasLocalNotificationOption ? "EID_DAILY" : "");
        EXPECT_EQ(p.hasRemoteNotificationOption, c.remote && !old);
        EXPECT_EQ(p.remoteNotificationPayload.find("\"aps\"") != std::string::npos, c.remote && !old);
    }
    platform::setCurrentDevice(platform::DeviceProfile::tablet());
    Plumora::launchProperties() = Plumora::LaunchProperties();
}

// The command line's --remote-notification text: a number beyond double range
// used to empty the whole payload the game reads at launch.
TEST(PlumoraLaunch, RemotePayloadKeepsItsValuesBesideAnOutOfRangeNumber) {
    Plumora::launchProperties() = Plumora::LaunchProperties();
    platform::setCurrentDevice(platform::DeviceProfile::tablet());
    framework::LaunchOptions options;
    // The value of p is beyond the largest double, about 1.8e308. That key alone is left out,
    // while its neighbours before and after it survive.
    options.remoteNotification = platform::payloadFromJSON(R"({"aps":{"alert":"hi"},"p":1e400,"n":3})");
    EXPECT_TRUE(Plumora::handleLaunchOptions(options));
    const util::JSON payload = util::JSON::parse(Plumora::launchProperties().remoteNotificationPayload);
    EXPECT_EQ("hi", payload["aps"].getString("alert"));
    EXPECT_EQ(3, payload.getInt("n"));
    EXPECT_FALSE(payload.has("p"));
    Plumora::launchProperties() = Plumora::LaunchProperties();
}

}  // namespace
}  // namespace gameluatest
