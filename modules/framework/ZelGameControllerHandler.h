// Connects game controllers to the framework's key and axis events: each
// controller's buttons, directional pad, triggers and thumbsticks get handlers
// that raise App::EVENT_CONTROLLER_KEY_*, App::EVENT_KEY_* and
// App::EVENT_CONTROLLER_AXIS_UPDATE on the default event processor. The
// application object's key states are not touched. Made and released by the
// application delegate; main thread.
#pragma once

#include <framework/App.h>
#include <framework/GameController.h>

namespace framework {

class ZelGameControllerHandler {
public:
    // Registers for controller discovery.
    ZelGameControllerHandler();
    // Stops observing connections (the handlers stay with the controllers' elements).
    ~ZelGameControllerHandler();
    ZelGameControllerHandler(const ZelGameControllerHandler&) = delete;
    ZelGameControllerHandler& operator=(const ZelGameControllerHandler&) = delete;

    // Sets up every controller already connected, starts discovery and observes
    // connections for good, so controllers present at launch and those that come
    // later (again) all get handlers.
    void registerForControllerDiscovery();
    // A connect notification: installs the handlers of the profiles it offers.
    void controllerDiscovered(GameController* controller);
    void useBasicGamepadControls(GameController* controller);
    void useExtendedGamepadControls(GameController* controller);

private:
    int observer_ = 0;
};

}  // namespace framework
