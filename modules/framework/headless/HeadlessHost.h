// The host without a window: the OpenGL ES 2 context of an EGL surfaceless
// display (gr::gles2::EglHeadlessHost), a drawable that is the view's own
// renderbuffer, input injected by the caller, and display refreshes that advance
// a manual clock by one refresh each, so a run repeats exactly. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <framework/Host.h>
#include <framework/Touch.h>
#include <lang/Clock.h>

namespace gr {
namespace gles2 {
class EglHeadlessHost;
}
}  // namespace gr

namespace framework {

class HeadlessHost : public Host {
public:
    struct Options {
        // Install a lang::clock::ManualClock for the host's life, starting here
        // (microseconds); off: the caller owns the clock and refreshes only count.
        bool ownClock = true;
        uint64_t clockStartMicros = 1000000;
        // Makes createGLContext fail (tests of the view's failure path).
        bool failGLContext = false;
    };

    enum TouchPhase { TOUCH_BEGAN, TOUCH_MOVED, TOUCH_ENDED, TOUCH_CANCELLED };
    struct FingerState {
        int finger;   // the caller's id of the finger
        double x, y;  // points in the view
    };

    HeadlessHost();
    explicit HeadlessHost(const Options& options);
    ~HeadlessHost() override;

    void createWindow(int widthPoints, int heightPoints) override;
    void showWindow() override { windowShown_ = true; }
    void destroyWindow() override;
    bool createGLContext(int colorBits, bool depth) override;
    void destroyGLContext() override;
    bool makeCurrent() override;
    void clearCurrent() override;
    bool isCurrent() const override { return current_; }
    bool providesFramebuffer() const override { return false; }
    void setLayerSize(int width, int height) override;
    void getLayerSize(int* width, int* height) const override;
    void presentLayer() override;
    void pumpEvents(AppController& delegate) override;
    void waitForRefresh() override;

    // --- input, delivered at the next pumpEvents in the order given
    // One touch callback with these fingers changed; a finger's touch object lives
    // from TOUCH_BEGAN to its TOUCH_ENDED/CANCELLED. overlay: the touches belong to
    // that view instead of the GL view.
    void injectTouches(TouchPhase phase, const std::vector<FingerState>& fingers,
                       platform::View* overlay = nullptr);
    void injectFocus(bool active);
    void injectQuit();

    // --- what happened
    bool isWindowCreated() const { return windowCreated_; }
    bool isWindowShown() const { return windowShown_; }
    int windowWidth() const { return windowWidth_; }
    int windowHeight() const { return windowHeight_; }
    int glContextsMade() const { return contextsMade_; }
    int lastColorBits() const { return colorBits_; }
    long presents() const { return presents_; }
    long refreshes() const { return refreshes_; }
    lang::clock::ManualClock* clock() const { return clock_.get(); }
    // The touch object of a finger that is down; null otherwise.
    const Touch* touchOf(int finger) const;

private:
    struct Pending {
        enum Kind { TOUCHES, FOCUS, QUIT } kind;
        TouchPhase phase = TOUCH_BEGAN;
        std::vector<FingerState> fingers;
        platform::View* overlay = nullptr;
        bool active = false;
    };
    void deliverTouches(AppController& delegate, const Pending& p);

    Options options_;
    std::unique_ptr<lang::clock::ManualClock> clock_;
    std::unique_ptr<gr::gles2::EglHeadlessHost> egl_;
    bool current_ = false;
    bool windowCreated_ = false;
    bool windowShown_ = false;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    int layerWidth_ = 0;
    int layerHeight_ = 0;
    int contextsMade_ = 0;
    int colorBits_ = 0;
    long presents_ = 0;
    long refreshes_ = 0;
    std::vector<Pending> pending_;
    std::map<int, std::unique_ptr<Touch>> fingers_;
};

}  // namespace framework
