// The application fields and the zoom steps that the game object reads and
// writes (zoom, audio state, the natives' flags): the base of the product's
// application class, so the game object needs nothing else of it.
#pragma once

#include <framework/App.h>

class GameApp : public framework::App {
public:
    GameApp(framework::OSInterface* os, const std::string& resourcePath) : framework::App(os, resourcePath) {}

    // Eases the zoom to the next of count evenly spaced levels from min to max,
    // from the last back to min; count is at least 2. The easing runs in the
    // frame while smoothZooming is set.
    void toggleZoomSteps(int count, float min, float max);

    float zoom = 1.0f;          // the world scale of the camera
    float previousZoom = 1.0f;  // the zoom before the last wheel step
    bool audioActive = false;   // the last activateAudio argument
    bool multitouchMouseWheelSimulation = false;
    // Bounds of the wheel zoom; the scripts set them.
    float maxWorldScale = 100.0f;
    float minWorldScale = 0.01f;
    float zoomFrom = 0, zoomTo = 0;
    float zoomEasingTime = -1;      // seconds into the easing; -1: none runs
    float zoomEasingDuration = -1;  // seconds
    bool smoothZooming = false;
};
