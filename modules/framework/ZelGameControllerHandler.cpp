/*
 * Turns the elements of each discovered controller into key and axis events. Construction starts
 * discovery, which passes each controller to controllerDiscovered; that installs handlers by
 * profile, and the handlers dispatch later, when the controller reports a change. They capture the
 * controller, not this object, and read the player index as they fire, so a changed index shows in
 * the next event. The connect observer does capture this object, which is why the destructor must
 * remove it.
 */
#include <framework/ZelGameControllerHandler.h>

#include <lang/EventProcessor.h>

namespace framework {

namespace {

using Button = GameController::Button;
using Axis = GameController::Axis;

// Each change goes out twice: first with the player index, then as a plain key event without it,
// so listeners of the plain events cannot tell two pads apart.
void raiseKey(KeyType key, int player, bool down) {
    lang::event::EventProcessor& p = lang::event::EventProcessor::getDefault();
    if (down) {
        p.dispatch(App::EVENT_CONTROLLER_KEY_DOWN, key, player);
        p.dispatch(App::EVENT_KEY_DOWN, key);
    } else {
        p.dispatch(App::EVENT_CONTROLLER_KEY_UP, key, player);
        p.dispatch(App::EVENT_KEY_UP, key);
    }
}

// Every value change raises a pair, so a trigger pressed further raises the down
// events again.
void installButton(GameController* c, Button button, KeyType key) {
    c->setButtonHandler(button, [c, key](float, bool pressed) { raiseKey(key, c->getPlayerIndex(), pressed); });
}

// A directional-pad button reports only clear presses (value at least 0.5 and
// pressed) and clear releases (value 0 and not pressed).
void installDpadButton(GameController* c, Button button, KeyType key) {
    c->setButtonHandler(button, [c, key](float value, bool pressed) {
        // Anything between the two cases is dropped: a press that peaks at 0.3 raises no down
        // event, though its return to 0 still raises the up.
        if (value >= 0.5f && pressed)
            raiseKey(key, c->getPlayerIndex(), true);
        else if (value == 0.f && !pressed)
            raiseKey(key, c->getPlayerIndex(), false);
    });
}

// With negate set, a stick value of 1 is dispatched as -1; the callers below set it for the
// vertical axes.
void installAxis(GameController* c, Axis axis, App::ControllerAxis id, bool negate) {
    c->setAxisHandler(axis, [c, id, negate](float value) {
        lang::event::EventProcessor::getDefault().dispatch(App::EVENT_CONTROLLER_AXIS_UPDATE, id,
                                                           negate ? -value : value, c->getPlayerIndex());
    });
}

}  // namespace

ZelGameControllerHandler::ZelGameControllerHandler() { registerForControllerDiscovery(); }

ZelGameControllerHandler::~ZelGameControllerHandler() {
    if (observer_) GameControllerCenter::shared().removeConnectObserver(observer_);
}

void ZelGameControllerHandler::registerForControllerDiscovery() {
    GameControllerCenter& center = GameControllerCenter::shared();
    // A second call ends here, so controllers are not set up twice and one observer at most is
    // registered.
    if (observer_) return;
    // A copy: setting up a controller must not be disturbed by a connection.
    const std::vector<lang::Ptr<GameController>> present = center.controllers();
    for (const lang::Ptr<GameController>& c : present) controllerDiscovered(c.ptr());
    center.startWirelessDiscovery();
    observer_ = center.addConnectObserver([this](GameController* c) { controllerDiscovered(c); });
}

void ZelGameControllerHandler::controllerDiscovered(GameController* controller) {
    if (!controller) return;
    // The two sets add up rather than replace each other: the extended one brings only triggers
    // and thumbsticks, so the face buttons, shoulders and directional pad depend on the basic
    // profile.
    if (controller->hasBasicProfile()) useBasicGamepadControls(controller);
    if (controller->hasExtendedProfile()) useExtendedGamepadControls(controller);
}

void ZelGameControllerHandler::useBasicGamepadControls(GameController* c) {
    installButton(c, GameController::BUTTON_A, KEY_GAMEPAD_A);
    installButton(c, GameController::BUTTON_B, KEY_GAMEPAD_B);
    installButton(c, GameController::BUTTON_X, KEY_GAMEPAD_X);
    installButton(c, GameController::BUTTON_Y, KEY_GAMEPAD_Y);
    installButton(c, GameController::LEFT_SHOULDER, KEY_GAMEPAD_L1);
    installButton(c, GameController::RIGHT_SHOULDER, KEY_GAMEPAD_R1);
    installDpadButton(c, GameController::DPAD_UP, KEY_GAMEPAD_DPAD_UP);
    installDpadButton(c, GameController::DPAD_DOWN, KEY_GAMEPAD_DPAD_DOWN);
    installDpadButton(c, GameController::DPAD_RIGHT, KEY_GAMEPAD_DPAD_RIGHT);
    installDpadButton(c, GameController::DPAD_LEFT, KEY_GAMEPAD_DPAD_LEFT);
    // The directional pad is reported both ways, as four keys above and as two axes here.
    installAxis(c, GameController::DPAD_X, App::AXIS_DPAD_X, false);
    installAxis(c, GameController::DPAD_Y, App::AXIS_DPAD_Y, true);
}

void ZelGameControllerHandler::useExtendedGamepadControls(GameController* c) {
    installButton(c, GameController::LEFT_TRIGGER, KEY_GAMEPAD_L2);
    installButton(c, GameController::RIGHT_TRIGGER, KEY_GAMEPAD_R2);
    installAxis(c, GameController::LEFT_THUMB_X, App::AXIS_LEFT_THUMB_X, false);
    installAxis(c, GameController::LEFT_THUMB_Y, App::AXIS_LEFT_THUMB_Y, true);
    installAxis(c, GameController::RIGHT_THUMB_X, App::AXIS_RIGHT_THUMB_X, false);
    installAxis(c, GameController::RIGHT_THUMB_Y, App::AXIS_RIGHT_THUMB_Y, true);
}

}  // namespace framework
