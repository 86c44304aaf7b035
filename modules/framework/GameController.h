// A connected game controller as the platform presents it: a basic and/or an
// extended profile whose elements (buttons, directional pad, triggers, thumbsticks)
// each run one value-changed handler, and the process-wide list of connected
// controllers with its connect notification. The host backend creates the
// controllers and reports their element changes; main thread only.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace framework {

class GameController : public lang::Object {
public:
    // Buttons A to right shoulder and the directional pad belong to the basic
    // profile; the triggers to the extended one.
    enum Button {
        BUTTON_A, BUTTON_B, BUTTON_X, BUTTON_Y, LEFT_SHOULDER, RIGHT_SHOULDER,
        DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT,
        LEFT_TRIGGER, RIGHT_TRIGGER,
        BUTTON_COUNT
    };
    // The directional pad's axes (basic) and the thumbsticks (extended); -1 to 1,
    // x positive to the right, y positive up.
    enum Axis { DPAD_X, DPAD_Y, LEFT_THUMB_X, LEFT_THUMB_Y, RIGHT_THUMB_X, RIGHT_THUMB_Y, AXIS_COUNT };
    // The platform's unset player index.
    static constexpr int PLAYER_INDEX_UNSET = -1;

    // value 0 to 1; pressed as the platform judges it.
    using ButtonHandler = std::function<void(float value, bool pressed)>;
    using AxisHandler = std::function<void(float value)>;

    GameController(bool basicProfile, bool extendedProfile);

    bool hasBasicProfile() const { return basic_; }
    bool hasExtendedProfile() const { return extended_; }
    int getPlayerIndex() const { return playerIndex_; }
    void setPlayerIndex(int index) { playerIndex_ = index; }

    // Replaces the element's handler (an empty function removes it).
    void setButtonHandler(Button button, ButtonHandler handler);
    void setAxisHandler(Axis axis, AxisHandler handler);
    bool hasButtonHandler(Button button) const { return static_cast<bool>(buttons_[button]); }

    // The host: an element's value changed; runs its handler when it has one.
    void buttonChanged(Button button, float value, bool pressed);
    void axisChanged(Axis axis, float value);

private:
    bool basic_;
    bool extended_;
    int playerIndex_ = PLAYER_INDEX_UNSET;
    ButtonHandler buttons_[BUTTON_COUNT];
    AxisHandler axes_[AXIS_COUNT];
};

class GameControllerCenter {
public:
    using ConnectObserver = std::function<void(GameController*)>;

    static GameControllerCenter& shared();

    const std::vector<lang::Ptr<GameController>>& controllers() const { return controllers_; }

    // Observers of connections; the id removes one again.
    int addConnectObserver(ConnectObserver observer);
    void removeConnectObserver(int id);
    size_t observerCount() const { return observers_.size(); }

    // Wireless discovery; only counted here (no wireless controllers on this host).
    void startWirelessDiscovery() { ++discoveries_; }
    int discoveriesStarted() const { return discoveries_; }

    // The host: a controller connected (appended, then every observer told) or left.
    void connect(const lang::Ptr<GameController>& controller);
    void disconnect(GameController* controller);

    // Forgets controllers, observers and the discovery count (tests).
    void reset();

private:
    std::vector<lang::Ptr<GameController>> controllers_;
    std::map<int, ConnectObserver> observers_;
    int nextObserverId_ = 1;
    int discoveries_ = 0;
};

}  // namespace framework
