/*
 * Replays injected input to the application and stands in for the window, layer and display. The
 * inject methods append to pending_, and pumpEvents hands the entries to the delegate or its view
 * controller in that order. Window and layer calls only record what they were given, while the GL
 * context is a real one held by egl_. Touch objects live in fingers_ between the first and last
 * callback of a finger.
 */
#include <framework/headless/HeadlessHost.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <framework/AppController.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/EglHeadlessHost.h>

namespace framework {

HeadlessHost::HeadlessHost() : HeadlessHost(Options()) {}

HeadlessHost::HeadlessHost(const Options& options) : options_(options) {
    if (options_.ownClock) clock_.reset(new lang::clock::ManualClock(options_.clockStartMicros));
}

HeadlessHost::~HeadlessHost() { destroyGLContext(); }

void HeadlessHost::createWindow(int widthPoints, int heightPoints) {
    windowCreated_ = true;
    windowWidth_ = widthPoints;
    windowHeight_ = heightPoints;
}

void HeadlessHost::destroyWindow() { windowCreated_ = windowShown_ = false; }

// The depth argument is ignored and colorBits is only recorded for lastColorBits.
bool HeadlessHost::createGLContext(int colorBits, bool) {
    if (options_.failGLContext) return false;
    try {
        // The host's own screen stand-in is not drawn into: the view makes its
        // framebuffer, so it is kept at one pixel.
        egl_.reset(new gr::gles2::EglHeadlessHost(1, 1));
    } catch (const gr::GraphicsException&) {
        // The counters and current_ are untouched here, so contextsMade_ counts successes only.
        return false;
    }
    ++contextsMade_;
    colorBits_ = colorBits;
    current_ = true;
    return true;
}

void HeadlessHost::destroyGLContext() {
    egl_.reset();
    current_ = false;
}

bool HeadlessHost::makeCurrent() {
    if (!egl_) return false;
    egl_->makeCurrent();
    current_ = true;
    return true;
}

void HeadlessHost::clearCurrent() {
    // EGL itself is asked which display is current; with no context bound it answers
    // EGL_NO_DISPLAY and there is nothing to release.
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    current_ = false;
}

void HeadlessHost::setLayerSize(int width, int height) {
    layerWidth_ = width;
    layerHeight_ = height;
}

void HeadlessHost::getLayerSize(int* width, int* height) const {
    *width = layerWidth_;
    *height = layerHeight_;
}

void HeadlessHost::presentLayer() {
    // Nothing is swapped; glFinish returns once all earlier GL commands are complete, so each
    // counted present stands for a finished frame.
    glFinish();
    ++presents_;
}

// The finger list is copied, but overlay is kept as a bare pointer and must stay valid until the
// next pumpEvents has delivered it.
void HeadlessHost::injectTouches(TouchPhase phase, const std::vector<FingerState>& fingers, platform::View* overlay) {
    Pending p;
    p.kind = Pending::TOUCHES;
    p.phase = phase;
    p.fingers = fingers;
    p.overlay = overlay;
    pending_.push_back(std::move(p));
}

void HeadlessHost::injectFocus(bool active) {
    Pending p;
    p.kind = Pending::FOCUS;
    p.active = active;
    pending_.push_back(std::move(p));
}

void HeadlessHost::injectQuit() {
    Pending p;
    p.kind = Pending::QUIT;
    pending_.push_back(std::move(p));
}

const Touch* HeadlessHost::touchOf(int finger) const {
    auto it = fingers_.find(finger);
    return it == fingers_.end() ? nullptr : it->second.get();
}

void HeadlessHost::pumpEvents(AppController& delegate) {
    // Taken first: a callback may inject more, which waits for the next pump.
    std::vector<Pending> batch;
    batch.swap(pending_);
    for (const Pending& p : batch) {
        switch (p.kind) {
        case Pending::TOUCHES: deliverTouches(delegate, p); break;
        case Pending::FOCUS:
            if (p.active)
                delegate.applicationDidBecomeActive();
            else
                delegate.applicationWillResignActive();
            break;
        // The rest of the batch is dropped: of touch, quit, focus, the touch is delivered and the
        // focus change is lost.
        case Pending::QUIT: requestQuit(); return;
        }
    }
}

void HeadlessHost::deliverTouches(AppController& delegate, const Pending& p) {
    platform::View* view = p.overlay ? p.overlay : delegate.getView();
    std::vector<const Touch*> changed;
    for (const FingerState& f : p.fingers) {
        // Indexing inserts an empty slot for an unknown finger. TOUCH_BEGAN fills it and the other
        // phases take it out again. A second TOUCH_BEGAN for a finger that is down reuses its
        // object and its view.
        std::unique_ptr<Touch>& touch = fingers_[f.finger];
        if (!touch) {
            if (p.phase != TOUCH_BEGAN) {
                // A finger that never touched down: nothing to report.
                fingers_.erase(f.finger);
                continue;
            }
            touch.reset(new Touch);
            touch->view = view;
        }
        touch->x = f.x;
        touch->y = f.y;
        changed.push_back(touch.get());
    }
    MyEAGLViewController* controller = delegate.getViewController();
    // Without a controller the callback is skipped, but the positions above and the removal below
    // still take place.
    if (controller && !changed.empty()) {
        switch (p.phase) {
        case TOUCH_BEGAN: controller->touchesBegan(changed); break;
        case TOUCH_MOVED: controller->touchesMoved(changed); break;
        case TOUCH_ENDED: controller->touchesEnded(changed); break;
        case TOUCH_CANCELLED: controller->touchesCancelled(changed); break;
        }
    }
    // Removal waits until the callback has returned, because changed holds bare pointers to these
    // objects.
    if (p.phase == TOUCH_ENDED || p.phase == TOUCH_CANCELLED) {
        for (const FingerState& f : p.fingers) fingers_.erase(f.finger);
    }
}

void HeadlessHost::waitForRefresh() {
    // At a rate of 60, refreshes 1, 2 and 3 fall 16666, 33333 and 50000 microseconds after the
    // start; adding 16666 each time would put the third at 49998.
    ++refreshes_;
    // Refresh n is at start + n / rate seconds, in whole microseconds, without drift.
    if (clock_)
        clock_->setMicros(options_.clockStartMicros +
                          static_cast<uint64_t>(refreshes_) * 1000000u / static_cast<uint64_t>(refreshRate()));
}

}  // namespace framework
