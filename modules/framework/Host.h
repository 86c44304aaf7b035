// The one narrow seam between the framework and the machine it runs on: the
// platform application's own state (icon badge, idle timer), the window, the GL
// drawing context with its drawable (the GL view's layer), and the run loop's
// input and display refresh. Backends: framework/sdl (a window) and
// framework/headless (an EGL context without a window). Main thread only.
#pragma once

namespace framework {

class AppController;

class Host {
public:
    virtual ~Host() = default;

    // --- the platform application
    int badgeNumber() const { return badgeNumber_; }
    // The platform call; every write is counted, also of an unchanged value.
    void setBadgeNumber(int number) {
        badgeNumber_ = number;
        ++badgeWrites_;
    }
    int badgeWrites() const { return badgeWrites_; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    // Disabled: the screen neither dims nor locks while the program runs.
    virtual void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }

    // --- the window: made hidden with its size in points, shown once the
    // delegate has built everything.
    virtual void createWindow(int widthPoints, int heightPoints) = 0;
    virtual void showWindow() = 0;
    virtual void destroyWindow() = 0;

    // --- the GL drawing context of the view (OpenGL ES 2). createGLContext makes
    // it current; false when there is none. colorBits 32 asks for RGBA8, anything
    // else RGB565; depth for a 16-bit depth buffer (used where the host provides
    // the framebuffer itself).
    virtual bool createGLContext(int colorBits, bool depth) = 0;
    virtual void destroyGLContext() = 0;
    virtual bool makeCurrent() = 0;
    virtual void clearCurrent() = 0;
    virtual bool isCurrent() const = 0;

    // --- the drawable. With providesFramebuffer() the window system's
    // framebuffer 0 is the drawable and layerSize() its size; otherwise the view
    // makes a renderbuffer of layerSize() and draws into its own framebuffer.
    virtual bool providesFramebuffer() const = 0;
    // Pixels; the view sets it from its bounds before it (re)builds its framebuffer.
    virtual void setLayerSize(int width, int height) = 0;
    virtual void getLayerSize(int* width, int* height) const = 0;
    // Shows the finished frame of the bound colour renderbuffer.
    virtual void presentLayer() = 0;

    // --- the run loop
    // Delivers pending touches, focus changes and quit requests to the delegate
    // and its view controller, and controller input to the connected controllers.
    virtual void pumpEvents(AppController& delegate) = 0;
    // Returns at the next display refresh (a window: the real clock at the
    // display's rate; headless: the manual clock advanced by one refresh).
    virtual void waitForRefresh() = 0;
    // Display refreshes per second.
    virtual int refreshRate() const { return 60; }
    bool isQuitRequested() const { return quitRequested_; }
    void requestQuit() { quitRequested_ = true; }

private:
    int badgeNumber_ = 0;
    int badgeWrites_ = 0;
    bool idleTimerDisabled_ = false;
    bool quitRequested_ = false;
};

}  // namespace framework
