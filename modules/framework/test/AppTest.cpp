// The application interface without a platform: touch list, key states, the
// resource path, the instance record, key names and the event objects.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <framework/App.h>
#include <framework/OSInterface.h>
#include <io/IOException.h>
#include <io/test/TempDir.h>

using framework::App;
using framework::KeyType;
using framework::TouchEvent;

namespace {

// These cases drive App directly, with stub objects in place of a platform, and check the state it
// keeps for itself: touches, key states, the resource folder, the exit request and the record of
// the current instance. Constructing an App makes it that instance, so the order in which objects
// are created and destroyed matters. The last two cases need no application and pin down the
// numbering and names of keys and events, which other code may rely on.
struct PlainApp : App {
    explicit PlainApp(framework::OSInterface* os = nullptr, const std::string& folder = "") : App(os, folder) {}
    void update(gr::Context*, int, float) override {}
};

// Only the base path matters to these cases; the other overrides do nothing or return a fixed
// answer.
struct BaseOS : framework::OSInterface {
    explicit BaseOS(const std::string& base) : base_(base) {}
    std::string getBasePath() override { return base_; }
    void setResolution(int, int) override {}
    void setOrientation(gr::Context::OrientationType) override {}
    void setScreenSaverEnabled(bool) override {}
    void startUpdate() override {}
    void stopUpdate() override {}
    void setFullScreen(bool) override {}
    bool isFullScreen() override { return true; }
    bool captureMouse(bool) override { return true; }
    bool isMouseCaptured() override { return false; }
    std::string base_;
};

// A touch is identified by the address of one of these constants, not by its value, so they must
// be distinct objects that outlive the touches.
const int A = 1, B = 2, C = 3;  // touch identities
// The id is taken by reference so that &id is the address of the caller's constant. Passed by
// value, it would be the address of a parameter that dies on return.
TouchEvent touch(const int& id, int x, int y) { return TouchEvent{x, y, &id}; }

struct AppTest : ::testing::Test {
    // Locals of the test body are destroyed before this runs. An application on the stack must
    // therefore have cleared the record in its destructor, or this call would delete an object
    // that is already gone.
    void TearDown() override { App::destroyInstance(); }
};

TEST_F(AppTest, TouchListKeepsOneRecordPerIdentityInOrder) {
    PlainApp app;
    app.addTouch(touch(A, 5, 5));
    app.addTouch(touch(B, 5, 5));  // same place, another finger: its own record
    app.updateTouch(touch(B, 9, 8));
    app.updateTouch(touch(C, 1, 1));  // unknown: nothing added
    // Stops the case when the count is wrong, since the next lines index the list.
    ASSERT_EQ(app.getTouches().size(), 2u);
    EXPECT_EQ(app.getTouches()[0].x, 5);
    EXPECT_EQ(app.getTouches()[1].x, 9);
    EXPECT_EQ(app.getTouches()[1].y, 8);

    app.removeTouch(touch(C, 0, 0));  // not present: unchanged
    EXPECT_EQ(app.getTouches().size(), 2u);
    app.addTouch(touch(A, 7, 7));  // A twice, then both go
    app.addTouch(touch(C, 2, 2));
    // Removal goes by identity and ignores the position 0,0. B and C remain, in the order in which
    // they were added.
    app.removeTouch(touch(A, 0, 0));
    ASSERT_EQ(app.getTouches().size(), 2u);
    EXPECT_EQ(app.getTouches()[0].identity, &B);
    EXPECT_EQ(app.getTouches()[1].identity, &C);
}

TEST_F(AppTest, DeactivationClearsEveryKeyAndTouch) {
    PlainApp app;
    // Sets the whole table, code 0 included, so a key missed by the deactivation would show up
    // with its number.
    for (int k = 0; k < framework::KEY_COUNT; ++k) app.setKeyState(static_cast<KeyType>(k), true);
    app.addTouch(touch(A, 1, 1));
    app.activate(false);
    for (int k = 0; k < framework::KEY_COUNT; ++k) EXPECT_FALSE(app.isKeyDown(static_cast<KeyType>(k))) << k;
    EXPECT_TRUE(app.getTouches().empty());
    // Outside the table nothing is read or written.
    app.setKeyState(static_cast<KeyType>(131), true);
    // 131 is one past the last key, 130, and -1 lies below the first. Both must read as not
    // pressed.
    EXPECT_FALSE(app.isKeyDown(static_cast<KeyType>(131)));
    EXPECT_FALSE(app.isKeyDown(static_cast<KeyType>(-1)));
}

TEST_F(AppTest, ResourcePathJoinsBaseFolderAndName) {
    // The rows cover how the parts are joined: doubled slashes collapse, "." and "x/.." disappear,
    // and backslashes become slashes. For instance "/base/", "./data/x/../" and "a.png" give
    // "/base/data/a.png".
    struct Case {
        const char* base;
        const char* folder;
        const char* name;
        const char* expected;
    } cases[] = {
        {"", "data", "images/a.png", "data/images/a.png"},
        {"", "", "/abs.png", "/abs.png"},  // empty base: the leading slash stays
        {"/base", "data/", "/images/a.png", "/base/data/images/a.png"},
        {"/base/", "./data/x/../", "a.png", "/base/data/a.png"},
        {"C:\\game", "data", "a.png", "C:/game/data/a.png"},
    };
    for (const Case& c : cases) {
        // Declared before the application, which is given its address, so that it is destroyed
        // after it.
        BaseOS os(c.base);
        PlainApp app(&os, c.folder);
        EXPECT_EQ(app.getResourcePath(c.name), c.expected) << c.base << " + " << c.folder << " + " << c.name;
    }
    BaseOS os("");
    PlainApp app(&os, "");
    // Replaces the folder given to the constructor, here an empty one.
    app.setResourcePath("levels");
    EXPECT_EQ(app.getResourcePath("1.lua"), "levels/1.lua");
    // A name of 2000 characters has to be refused with an exception. The comparison accepts any
    // error text, so the wording is left open.
    EXPECT_NE(iotest::errorOf([&] { app.getResourcePath(std::string(2000, 'x')); }), "no exception");
}

TEST_F(AppTest, InstanceRecordFollowsTheObject) {
    EXPECT_FALSE(App::hasInstance());
    App::destroyInstance();  // nothing to delete
    // Allocated with new because destroyInstance deletes the recorded object; one on the stack
    // must not be passed to it.
    PlainApp* first = new PlainApp;
    EXPECT_EQ(App::getInstance(), first);
    // Taking over the record does not delete the first object, which the case still owns and
    // deletes below.
    PlainApp* second = new PlainApp;  // replaces the record
    EXPECT_EQ(App::getInstance(), second);
    App::destroyInstance();
    EXPECT_EQ(App::getInstance(), nullptr);
    delete first;  // no longer the instance: the record stays clear
    EXPECT_FALSE(App::hasInstance());

    PlainApp exiting;
    // The request is merely recorded together with its code; execution continues, and the caller
    // has to look for it.
    exiting.requestExit(3);
    EXPECT_TRUE(exiting.isExitRequested());
    EXPECT_EQ(exiting.getExitCode(), 3);
}

TEST(KeyNames, TableOf131DistinctNames) {
    // The codes are written as numbers so that a shifted enumeration fails. Many rows mark the
    // ends of a run: A is 1 and Z is 1 + 25 = 26, F1 is 41 and F12 is 52, GAMEPAD_1 is 94 and
    // GAMEPAD_16 is 109.
    const struct {
        int code;
        const char* name;
    } spots[] = {{0, "NONE"},          {1, "A"},           {26, "Z"},           {27, "PAGEDOWN"},
                 {40, "ESCAPE"},       {41, "F1"},         {52, "F12"},         {57, "LBUTTON"},
                 {60, "0"},            {69, "9"},          {84, "KEY_GAMING_A"}, {93, "REPLAY"},
                 {94, "GAMEPAD_1"},    {109, "GAMEPAD_16"}, {110, "GAMEPAD_A"},  {115, "GAMEPAD_MODE"},
                 {123, "GAMEPAD_X"},   {126, "GAMEPAD_DPAD_DOWN"}, {129, "GAMEPAD_DPAD_UP"},
                 {130, "GAMEPAD_DPAD_CENTER"}};
    for (const auto& s : spots) EXPECT_STREQ(framework::getKeyName(static_cast<KeyType>(s.code)), s.name) << s.code;
    // A set drops duplicates, so a name used for two codes would leave fewer than 131 entries.
    std::set<std::string> names;
    for (int k = 0; k < framework::KEY_COUNT; ++k) names.insert(framework::getKeyName(static_cast<KeyType>(k)));
    EXPECT_EQ(names.size(), 131u);
    EXPECT_STREQ(framework::getKeyName(static_cast<KeyType>(131)), "");
}

TEST(AppEvents, NamedAndNumberedInDeclarationOrder) {
    // This array and names below run in parallel: an event added to one needs its name at the same
    // place in the other, and the loop's bound of 20 must grow with them.
    const lang::event::EventBase* events[] = {
        &App::EVENT_ACTIVATE,          &App::EVENT_ACTIVATE_AUDIO,      &App::EVENT_RESOLUTION_CHANGED,
        &App::EVENT_UPDATE,            &App::EVENT_DROPFILES,           &App::EVENT_LOAD_FROM_URL,
        &App::EVENT_MOUSE_MOVE,        &App::EVENT_MOUSE_WHEEL,         &App::EVENT_TOUCH_BEGAN,
        &App::EVENT_TOUCH_MOVED,       &App::EVENT_TOUCH_ENDED,         &App::EVENT_KEY_DOWN,
        &App::EVENT_KEY_UP,            &App::EVENT_CONTROLLER_KEY_DOWN, &App::EVENT_CONTROLLER_KEY_UP,
        &App::EVENT_CONTROLLER_AXIS_UPDATE, &App::EVENT_CONTROLLER_ACCELEROMETER_UPDATE,
        &App::EVENT_HOVER_BEGAN,       &App::EVENT_HOVER_MOVED,         &App::EVENT_HOVER_ENDED};
    const char* names[] = {"App::EVENT_ACTIVATE", "App::EVENT_ACTIVATE_AUDIO", "App::EVENT_RESOLUTION_CHANGED",
                           "App::EVENT_UPDATE", "App::EVENT_DROPFILES", "App::EVENT_LOAD_FROM_URL",
                           "App::EVENT_MOUSE_MOVE", "App::EVENT_MOUSE_WHEEL", "App::EVENT_TOUCH_BEGAN",
                           "App::EVENT_TOUCH_MOVED", "App::EVENT_TOUCH_ENDED", "App::EVENT_KEY_DOWN",
                           "App::EVENT_KEY_UP", "App::EVENT_CONTROLLER_KEY_DOWN", "App::EVENT_CONTROLLER_KEY_UP",
                           "App::EVENT_CONTROLLER_AXIS_UPDATE", "App::EVENT_CONTROLLER_ACCELEROMETER_UPDATE",
                           "App::EVENT_HOVER_BEGAN", "App::EVENT_HOVER_MOVED", "App::EVENT_HOVER_ENDED"};
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_STREQ(events[i]->name().c_str(), names[i]);
        // The first event has no predecessor here. Ids are checked as steps of one between
        // neighbours, so the first may have any value, but an event inserted between two of these
        // breaks the run.
        if (i) {
            EXPECT_EQ(events[i]->id(), events[i - 1]->id() + 1) << names[i];
        }
    }
}

}  // namespace
