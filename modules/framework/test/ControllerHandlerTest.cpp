// Game controllers as the host reports them: the handler's key and axis events.
#include "FrameworkTestSupport.h"

#include <framework/GameController.h>
#include <framework/ZelGameControllerHandler.h>
#include <lang/EventProcessor.h>

using framework::App;
using framework::GameController;
using framework::GameControllerCenter;

namespace fwtest {
namespace {

// Here the cases play the host's part: they connect GameController objects and call buttonChanged
// and axisChanged on them directly. The handler that comes with the launched application turns
// these changes into events, and the listeners below note them in the journal for comparison.
// Handlers are installed on a controller when it connects after launchActive(), or during the
// launch when it was there already. The controller center is shared, so connections made through
// it reach the handler without being passed to it.
struct ControllerHandlerTest : FrameworkTest {
    void SetUp() override {
        FrameworkTest::SetUp();
        lang::event::EventProcessor& p = lang::event::EventProcessor::getDefault();
        links = {
            p.doListen(App::EVENT_CONTROLLER_KEY_DOWN,
                       [](framework::KeyType k, int player) { note("cdown " + key(k, player)); }),
            p.doListen(App::EVENT_CONTROLLER_KEY_UP,
                       [](framework::KeyType k, int player) { note("cup " + key(k, player)); }),
            p.doListen(App::EVENT_KEY_DOWN, [](framework::KeyType k) { note("down " + std::to_string(k)); }),
            p.doListen(App::EVENT_KEY_UP, [](framework::KeyType k) { note("up " + std::to_string(k)); }),
            p.doListen(App::EVENT_CONTROLLER_AXIS_UPDATE,
                       [](App::ControllerAxis a, float v, int player) {
                           note("axis " + std::to_string(a) + " " + std::to_string(v) + " p" + std::to_string(player));
                       }),
            p.doListen(App::EVENT_CONTROLLER_ACCELEROMETER_UPDATE,
                       [](float, float, float, int) { note("accelerometer"); })};
    }
    // Controller events are noted by key name and player, plain ones by number, so the pair for
    // one press reads "cdown GAMEPAD_A p2" and "down 110".
    static std::string key(framework::KeyType k, int player) {
        return std::string(framework::getKeyName(k)) + " p" + std::to_string(player);
    }
    // The journal is cleared last, so a case that launches first starts with an empty one and can
    // compare it whole. Passing false for extended gives a controller with the basic elements
    // alone.
    lang::Ptr<GameController> connect(bool extended = true, int player = 1) {
        lang::Ptr<GameController> c(new GameController(true, extended));
        c->setPlayerIndex(player);
        GameControllerCenter::shared().connect(c);
        journal().clear();
        return c;
    }
    std::vector<lang::Ptr<lang::event::Link>> links;
};

TEST_F(ControllerHandlerTest, ButtonsRaiseBothPairsAndLeaveKeyStatesAlone) {
    launchActive();
    lang::Ptr<GameController> pad = connect(true, 2);
    pad->buttonChanged(GameController::BUTTON_A, 1.f, true);
    // Checked between press and release: had the handler set the key state, it would be true at
    // this point.
    EXPECT_FALSE(app()->isKeyDown(framework::KEY_GAMEPAD_A));
    pad->buttonChanged(GameController::BUTTON_A, 0.f, false);
    const std::vector<std::string> expected = {"cdown GAMEPAD_A p2", "down 110", "cup GAMEPAD_A p2", "up 110"};
    EXPECT_EQ(journal(), expected);
    EXPECT_FALSE(app()->isKeyDown(framework::KEY_GAMEPAD_A));

    const struct {
        GameController::Button button;
        const char* name;
    } table[] = {{GameController::BUTTON_B, "GAMEPAD_B"},       {GameController::BUTTON_X, "GAMEPAD_X"},
                 {GameController::BUTTON_Y, "GAMEPAD_Y"},       {GameController::LEFT_SHOULDER, "GAMEPAD_L1"},
                 {GameController::RIGHT_SHOULDER, "GAMEPAD_R1"}, {GameController::LEFT_TRIGGER, "GAMEPAD_L2"},
                 {GameController::RIGHT_TRIGGER, "GAMEPAD_R2"}};
    // The journal is emptied for each row, so front() is the controller event of that button; the
    // plain event after it is not compared.
    for (const auto& row : table) {
        journal().clear();
        pad->buttonChanged(row.button, 1.f, true);
        EXPECT_EQ(journal().front(), std::string("cdown ") + row.name + " p2");
    }
    // A trigger pressed further raises the down pair again.
    journal().clear();
    pad->buttonChanged(GameController::LEFT_TRIGGER, 0.6f, true);
    pad->buttonChanged(GameController::LEFT_TRIGGER, 0.9f, true);
    // Two changes of two lines each make four. No release lies between them, so the handler does
    // not filter out repeated presses.
    EXPECT_EQ(journal().size(), 4u);
}

TEST_F(ControllerHandlerTest, DirectionalPadNeedsAClearPressOrRelease) {
    launchActive();
    // Player -1 is passed through unchanged and appears as "p-1".
    lang::Ptr<GameController> pad = connect(false, -1);
    pad->buttonChanged(GameController::DPAD_UP, 0.3f, true);   // halfway
    pad->buttonChanged(GameController::DPAD_UP, 0.6f, false);  // flag and value disagree
    // Pressed with value 0 is as contradictory as released with 0.6 above. The value and the flag
    // have to agree before the pad raises anything.
    pad->buttonChanged(GameController::DPAD_UP, 0.f, true);
    EXPECT_TRUE(journal().empty());
    pad->buttonChanged(GameController::DPAD_LEFT, 1.f, true);
    pad->buttonChanged(GameController::DPAD_LEFT, 0.f, false);
    // No axis lines are expected, because buttonChanged alone is called; the pad's axes are
    // reported separately through axisChanged.
    const std::vector<std::string> expected = {"cdown GAMEPAD_DPAD_LEFT p-1", "down 127", "cup GAMEPAD_DPAD_LEFT p-1",
                                               "up 127"};
    EXPECT_EQ(journal(), expected);
    // A basic-only controller has no trigger or thumbstick handlers.
    EXPECT_FALSE(pad->hasButtonHandler(GameController::LEFT_TRIGGER));
}

TEST_F(ControllerHandlerTest, AxesCarryTheirSigns) {
    launchActive();
    lang::Ptr<GameController> pad = connect(true, 0);
    // Horizontal values keep their sign and vertical ones are negated, on both sticks and the pad.
    // Up as 1 therefore becomes -1 on axis 2, and down as -1 on the right stick becomes 1 on axis
    // 4.
    pad->axisChanged(GameController::LEFT_THUMB_Y, 1.f);  // pushed fully up
    pad->axisChanged(GameController::LEFT_THUMB_X, 0.5f);
    pad->axisChanged(GameController::RIGHT_THUMB_X, -0.25f);
    pad->axisChanged(GameController::RIGHT_THUMB_Y, -1.f);
    pad->axisChanged(GameController::DPAD_X, 1.f);
    pad->axisChanged(GameController::DPAD_Y, 1.f);
    const std::vector<std::string> expected = {"axis 2 -1.000000 p0", "axis 1 0.500000 p0", "axis 3 -0.250000 p0",
                                               "axis 4 1.000000 p0",  "axis 11 1.000000 p0", "axis 12 -1.000000 p0"};
    EXPECT_EQ(journal(), expected);
    EXPECT_FALSE(has("accelerometer"));
}

TEST_F(ControllerHandlerTest, ControllersPresentAtLaunchAndLaterAllGetHandlers) {
    lang::Ptr<GameController> early = connect(true, 1);  // before the handler exists
    // The launch has to go through the controllers already connected, since no connection will be
    // announced for this one again.
    launchActive();
    EXPECT_TRUE(early->hasButtonHandler(GameController::BUTTON_A));
    EXPECT_EQ(GameControllerCenter::shared().discoveriesStarted(), 1);
    lang::Ptr<GameController> late = connect(true, 2);
    early->buttonChanged(GameController::BUTTON_B, 1.f, true);
    late->buttonChanged(GameController::BUTTON_B, 1.f, true);
    EXPECT_TRUE(has("cdown GAMEPAD_B p1"));
    EXPECT_TRUE(has("cdown GAMEPAD_B p2"));
    // Reconnecting gets fresh handlers; the player index is read at each change.
    GameControllerCenter::shared().disconnect(late.ptr());
    // The local pointer keeps the object alive while it is disconnected, so the same controller
    // can be connected a second time.
    GameControllerCenter::shared().connect(late);
    // Set after connecting, so the release below must report player 3; an index remembered when
    // the handlers were installed would give 2.
    late->setPlayerIndex(3);
    journal().clear();
    late->buttonChanged(GameController::BUTTON_B, 0.f, false);
    EXPECT_EQ(journal().front(), "cup GAMEPAD_B p3");
    // After teardown connections are no longer observed.
    controller->applicationWillTerminate();
    lang::Ptr<GameController> after = connect(true, 4);
    // Still connected in the center, but without handlers, because the application's handler has
    // stopped listening.
    EXPECT_FALSE(after->hasButtonHandler(GameController::BUTTON_A));
}

}  // namespace
}  // namespace fwtest
