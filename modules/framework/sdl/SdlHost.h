// The host with a window: SDL2 with an OpenGL ES 2 context whose window
// framebuffer (0) is the drawable, vsync, the left mouse button and finger events
// as touches, SDL game controllers as framework::GameController objects, window
// focus as becoming and resigning active, and the window's close as a quit.
// Main thread.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>

#include <framework/GameController.h>
#include <framework/Host.h>
#include <framework/Touch.h>

namespace framework {

class SdlHost : public Host {
public:
    struct Options {
        // Without video only input is served (controller tests).
        bool video = true;
        const char* title = "Plumora";
    };

    // Throws lang::Exception "SDL: {0}" when SDL cannot start.
    SdlHost();
    explicit SdlHost(const Options& options);
    ~SdlHost() override;

    void createWindow(int widthPoints, int heightPoints) override;
    void showWindow() override;
    void destroyWindow() override;
    bool createGLContext(int colorBits, bool depth) override;
    void destroyGLContext() override;
    bool makeCurrent() override;
    void clearCurrent() override;
    bool isCurrent() const override;
    bool providesFramebuffer() const override { return true; }
    void setLayerSize(int width, int height) override;
    void getLayerSize(int* width, int* height) const override;
    void presentLayer() override;
    void pumpEvents(AppController& delegate) override;
    void waitForRefresh() override;
    int refreshRate() const override { return refreshRate_; }
    void setIdleTimerDisabled(bool disabled) override;

    // The framework's controller of an SDL joystick instance; null when none.
    GameController* controllerOf(SDL_JoystickID instance) const;

private:
    struct Pad {
        SDL_GameController* sdl = nullptr;
        lang::Ptr<GameController> controller;
        float dpadX = 0.f, dpadY = 0.f;
    };

    void handleEvent(AppController& delegate, const SDL_Event& event);
    void deliverTouch(AppController& delegate, int phase, int64_t id, double xPixels, double yPixels);
    void padAdded(int deviceIndex);
    void padRemoved(SDL_JoystickID instance);
    void padButton(const SDL_ControllerButtonEvent& e);
    void padAxis(const SDL_ControllerAxisEvent& e);
    // Window coordinates to drawable pixels.
    double pixelsPerWindowUnit() const;

    Options options_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int windowWidth_ = 0;  // pixels asked for at createWindow
    int windowHeight_ = 0;
    bool active_ = true;   // the application loop starts the delegate active
    int refreshRate_ = 60;
    uint64_t nextRefresh_ = 0;  // microseconds of the clock seam
    std::map<int64_t, std::unique_ptr<Touch>> touches_;  // by finger id; the mouse is -1
    std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace framework
