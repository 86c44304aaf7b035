/*
 * Passes controller input to handlers and announces new controllers to observers. A controller
 * keeps one handler per button and per axis, and a change without a handler is dropped. The shared
 * centre holds references to the connected controllers and calls its observers on each connection;
 * a disconnection is not announced.
 */
#include <framework/GameController.h>

#include <algorithm>

namespace framework {

GameController::GameController(bool basicProfile, bool extendedProfile)
    : basic_(basicProfile), extended_(extendedProfile) {}

void GameController::setButtonHandler(Button button, ButtonHandler handler) {
    buttons_[button] = std::move(handler);
}

void GameController::setAxisHandler(Axis axis, AxisHandler handler) { axes_[axis] = std::move(handler); }

void GameController::buttonChanged(Button button, float value, bool pressed) {
    // A copy: the handler may replace itself.
    ButtonHandler handler = buttons_[button];
    if (handler) handler(value, pressed);
}

void GameController::axisChanged(Axis axis, float value) {
    AxisHandler handler = axes_[axis];
    if (handler) handler(value);
}

GameControllerCenter& GameControllerCenter::shared() {
    static GameControllerCenter center;
    return center;
}

// Ids only count up, even across reset, so an old id cannot remove a newer observer. Controllers
// connected earlier are not reported.
int GameControllerCenter::addConnectObserver(ConnectObserver observer) {
    const int id = nextObserverId_++;
    observers_[id] = std::move(observer);
    return id;
}

void GameControllerCenter::removeConnectObserver(int id) { observers_.erase(id); }

void GameControllerCenter::connect(const lang::Ptr<GameController>& controller) {
    if (!controller) return;
    // Listed before the observers run, so they already find it there. Because they run from a
    // copy, an observer removed by an earlier one is still called this time.
    controllers_.push_back(controller);
    // A copy: an observer may add or remove observers.
    const std::map<int, ConnectObserver> observers = observers_;
    for (const auto& entry : observers) entry.second(controller.ptr());
}

void GameControllerCenter::disconnect(GameController* controller) {
    controllers_.erase(std::remove_if(controllers_.begin(), controllers_.end(),
                                      [&](const lang::Ptr<GameController>& c) { return c.ptr() == controller; }),
                       controllers_.end());
}

void GameControllerCenter::reset() {
    controllers_.clear();
    observers_.clear();
    discoveries_ = 0;
}

}  // namespace framework
