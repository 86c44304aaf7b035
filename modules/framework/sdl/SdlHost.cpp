/*
 * Runs the application in an SDL window. pumpEvents drains SDL's queue and handleEvent turns each
 * event into calls on the delegate, its view controller or a GameController. The mouse and the
 * fingers share one path, deliverTouch, which keeps a Touch per id in touches_; pads are kept in
 * pads_ by SDL instance id. createWindow only stores a size, so it has to precede createGLContext,
 * which makes window and context together; destroyGLContext removes both.
 */
#include <framework/sdl/SdlHost.h>

#include <GLES2/gl2.h>

#include <algorithm>

#include <device/DeviceProfile.h>
#include <framework/AppController.h>
#include <lang/Clock.h>
#include <lang/Exception.h>

namespace framework {

namespace {

enum { BEGAN, MOVED, ENDED, CANCELLED };
// The mouse's key in touches_, beside SDL's own finger ids: a drag with the left button is handled
// as one more finger.
const int64_t MOUSE_FINGER = -1;

// Sint16 reaches -32768, which divided by 32767 is just below -1; the clamp keeps the range
// symmetric, so a negated value stays within it too.
float normalised(Sint16 value) { return std::max(-1.f, std::min(1.f, value / 32767.f)); }

}  // namespace

SdlHost::SdlHost() : SdlHost(Options()) {}

SdlHost::SdlHost(const Options& options) : options_(options) {
    // Game controllers and events work without video; createGLContext then refuses.
    Uint32 flags = SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;
    if (options_.video) flags |= SDL_INIT_VIDEO;
    if (SDL_Init(flags) != 0) throw lang::Exception(lang::Format("SDL: {0}", SDL_GetError()));
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // fingers come as finger events only
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // and not again as the mouse
    SDL_DisplayMode mode;
    // SDL reports 0 for an unknown rate. Taking that over would make waitForRefresh divide by
    // zero, so refreshRate_ keeps its initial value instead.
    if (options_.video && SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        refreshRate_ = mode.refresh_rate;
}

SdlHost::~SdlHost() {
    // Pads, context and window are released before SDL_Quit, which shuts down the subsystems they
    // belong to.
    for (auto& entry : pads_) SDL_GameControllerClose(entry.second.sdl);
    pads_.clear();
    destroyGLContext();
    SDL_Quit();
}

void SdlHost::createWindow(int widthPoints, int heightPoints) {
    // The window is made with the drawing context, once its pixel format is
    // known; its size is the screen's in pixels.
    const float scale = platform::currentDevice().scale;
    // For example, 320 by 480 points at a scale of 2 are stored as 640 by 960; fractions are
    // dropped.
    windowWidth_ = static_cast<int>(widthPoints * scale);
    windowHeight_ = static_cast<int>(heightPoints * scale);
}

void SdlHost::showWindow() {
    // Before createGLContext there is no window and the call has no effect. The window is created
    // hidden, so it appears only through a call made after that.
    if (!window_) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
}

void SdlHost::destroyWindow() {
    // Only hidden, because the GL context still draws to this window; destroyGLContext destroys
    // it.
    if (window_) SDL_HideWindow(window_);
}

bool SdlHost::createGLContext(int colorBits, bool depth) {
    if (!options_.video) return false;
    const bool rgba8 = colorBits == 32;
    // These attributes have to be set before SDL_CreateWindow, since the window's pixel format is
    // chosen from them. A colorBits of 32 asks for 8 bits in each channel; any other value asks
    // for 5, 6 and 5 bits without alpha.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, rgba8 ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, rgba8 ? 8 : 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, rgba8 ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, rgba8 ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth ? 16 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (!window_) {
        // The lower bound of 1 keeps the size valid if createWindow was given zero.
        window_ = SDL_CreateWindow(options_.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(windowWidth_, 1), std::max(windowHeight_, 1),
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    // The window remains after this failure, and a further call reuses it unless destroyGLContext
    // comes first.
    if (!context_) return false;
    // Applies to the context just created, which SDL has already made current. The result is
    // ignored, so a driver that refuses to synchronise swaps does not make creation fail.
    SDL_GL_SetSwapInterval(1);
    return SDL_GL_MakeCurrent(window_, context_) == 0;
}

void SdlHost::destroyGLContext() {
    if (context_) {
        // The context is unbound if it is current, then deleted, and only then does its window go.
        // Both pointers end up null, so a repeated call does nothing.
        if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

bool SdlHost::makeCurrent() { return context_ && SDL_GL_MakeCurrent(window_, context_) == 0; }

void SdlHost::clearCurrent() {
    if (window_) SDL_GL_MakeCurrent(window_, nullptr);
}

// Asks SDL instead of keeping a flag, so a context change made elsewhere on this thread is
// noticed.
bool SdlHost::isCurrent() const { return context_ && SDL_GL_GetCurrentContext() == context_; }

// On high-density displays a window unit covers several pixels: a window 640 units wide with a
// 1280 pixel drawable gives 2.0. The ratio comes from the widths and is used for both directions.
// The fallback of 1.0 keeps the division in setLayerSize valid.
double SdlHost::pixelsPerWindowUnit() const {
    if (!window_) return 1.0;
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    return w > 0 && dw > 0 ? static_cast<double>(dw) / w : 1.0;
}

void SdlHost::setLayerSize(int width, int height) {
    if (!window_) return;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // A resize comes back as SDL_WINDOWEVENT_SIZE_CHANGED, which lays the view out again; stopping
    // at an equal size avoids a needless round of that.
    if (dw == width && dh == height) return;
    const double ratio = pixelsPerWindowUnit();
    // SDL takes window units, so 1280 pixels at a ratio of 2 are requested as 640.
    SDL_SetWindowSize(window_, static_cast<int>(width / ratio), static_cast<int>(height / ratio));
}

void SdlHost::getLayerSize(int* width, int* height) const {
    *width = *height = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, width, height);
}

void SdlHost::presentLayer() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void SdlHost::setIdleTimerDisabled(bool disabled) {
    Host::setIdleTimerDisabled(disabled);
    if (disabled)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

// The quit request is checked before each poll, so events behind a quit stay in SDL's queue
// undelivered.
void SdlHost::pumpEvents(AppController& delegate) {
    SDL_Event event;
    while (!isQuitRequested() && SDL_PollEvent(&event)) handleEvent(delegate, event);
}

void SdlHost::handleEvent(AppController& delegate, const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: requestQuit(); break;
    case SDL_WINDOWEVENT:
        // active_ filters repeated focus events, so the delegate is told only when the state
        // really changes.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !active_) {
            active_ = true;
            delegate.applicationDidBecomeActive();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && active_) {
            active_ = false;
            delegate.applicationWillResignActive();
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            if (MyEAGLView* view = delegate.getView()) view->layoutSubviews();
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
            // Mouse positions are in window units: x = 100 at a ratio of 2 becomes 200 pixels,
            // which deliverTouch turns into 100 points at a device scale of 2.
            const double r = pixelsPerWindowUnit();
            deliverTouch(delegate, e.type == SDL_MOUSEBUTTONDOWN ? BEGAN : ENDED, MOUSE_FINGER, e.button.x * r,
                         e.button.y * r);
        }
        break;
    case SDL_MOUSEMOTION:
        // Motion counts only while the left button is held; a hovering mouse has no touch to move.
        if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID) {
            const double r = pixelsPerWindowUnit();
            deliverTouch(delegate, MOVED, MOUSE_FINGER, e.motion.x * r, e.motion.y * r);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window, so 0.5 on a 1280 pixel wide
        // drawable is pixel 640.
        int dw = 0, dh = 0;
        getLayerSize(&dw, &dh);
        const int phase = e.type == SDL_FINGERDOWN ? BEGAN : e.type == SDL_FINGERUP ? ENDED : MOVED;
        deliverTouch(delegate, phase, static_cast<int64_t>(e.tfinger.fingerId), e.tfinger.x * dw, e.tfinger.y * dh);
        break;
    }
    // The field which means two things: a device index when a pad is added, an instance id when it
    // is removed.
    case SDL_CONTROLLERDEVICEADDED: padAdded(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: padRemoved(e.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: padButton(e.cbutton); break;
    case SDL_CONTROLLERAXISMOTION: padAxis(e.caxis); break;
    default: break;
    }
}

// BEGAN creates the Touch for an id, later phases update the same object, so its address
// identifies the finger throughout.
void SdlHost::deliverTouch(AppController& delegate, int phase, int64_t id, double xPixels, double yPixels) {
    MyEAGLViewController* controller = delegate.getViewController();
    std::unique_ptr<Touch>& touch = touches_[id];
    if (!touch) {
        if (phase != BEGAN) {
            // Indexing above inserted an empty slot for this unknown id. Erasing it leaves the
            // reference touch dangling, so the method must return at once.
            touches_.erase(id);
            return;
        }
        touch.reset(new Touch);
        touch->view = delegate.getView();
    }
    // The platform reports touches in points of the view.
    const double scale = platform::currentDevice().scale;
    touch->x = xPixels / scale;
    touch->y = yPixels / scale;
    const std::vector<const Touch*> changed = {touch.get()};
    // Without a controller nothing is reported, but touches_ is still kept up to date.
    if (controller) {
        if (phase == BEGAN) controller->touchesBegan(changed);
        if (phase == MOVED) controller->touchesMoved(changed);
        if (phase == ENDED) controller->touchesEnded(changed);
        if (phase == CANCELLED) controller->touchesCancelled(changed);
    }
    // Must follow the callbacks, which receive a pointer to the object freed here.
    if (phase == ENDED || phase == CANCELLED) touches_.erase(id);
}

GameController* SdlHost::controllerOf(SDL_JoystickID instance) const {
    auto it = pads_.find(instance);
    return it == pads_.end() ? nullptr : it->second.controller.ptr();
}

void SdlHost::padAdded(int deviceIndex) {
    // The instance id that keys pads_ is read from the opened pad, so opening comes before the
    // check for a known one.
    SDL_GameController* sdl = SDL_GameControllerOpen(deviceIndex);
    if (!sdl) return;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(sdl));
    if (pads_.count(instance)) {
        // SDL counts the opens of a pad, so this close undoes only the one above and the stored
        // handle remains usable.
        SDL_GameControllerClose(sdl);  // already known (reported at start and again)
        return;
    }
    Pad& pad = pads_[instance];
    pad.sdl = sdl;
    // SDL's controller model has the extended profile's triggers and thumbsticks.
    pad.controller = new GameController(true, true);
    pad.controller->setPlayerIndex(SDL_GameControllerGetPlayerIndex(sdl));
    // Comes last so that connect observers receive a controller whose player index is already set.
    GameControllerCenter::shared().connect(pad.controller);
}

void SdlHost::padRemoved(SDL_JoystickID instance) {
    auto it = pads_.find(instance);
    if (it == pads_.end()) return;
    // The entry owns the controller reference and the SDL handle, so it is erased only after both
    // have been dealt with.
    GameControllerCenter::shared().disconnect(it->second.controller.ptr());
    SDL_GameControllerClose(it->second.sdl);
    pads_.erase(it);
}

void SdlHost::padButton(const SDL_ControllerButtonEvent& e) {
    auto it = pads_.find(e.which);
    if (it == pads_.end()) return;
    Pad& pad = it->second;
    GameController& c = *pad.controller;
    // Refreshed before each report, because handlers read the index while dispatching and SDL may
    // have reassigned it. SDL gives -1 when a pad has no index.
    c.setPlayerIndex(SDL_GameControllerGetPlayerIndex(pad.sdl));
    const bool pressed = e.state == SDL_PRESSED;
    // The buttons are digital, so only 1 and 0 occur.
    const float value = pressed ? 1.f : 0.f;
    GameController::Button button;
    switch (e.button) {
    case SDL_CONTROLLER_BUTTON_A: button = GameController::BUTTON_A; break;
    case SDL_CONTROLLER_BUTTON_B: button = GameController::BUTTON_B; break;
    case SDL_CONTROLLER_BUTTON_X: button = GameController::BUTTON_X; break;
    case SDL_CONTROLLER_BUTTON_Y: button = GameController::BUTTON_Y; break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: button = GameController::LEFT_SHOULDER; break;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: button = GameController::RIGHT_SHOULDER; break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: button = GameController::DPAD_UP; break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: button = GameController::DPAD_DOWN; break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: button = GameController::DPAD_LEFT; break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: button = GameController::DPAD_RIGHT; break;
    // Buttons outside this list, such as Start, are ignored altogether.
    default: return;
    }
    c.buttonChanged(button, value, pressed);
    // The pad's axes follow its buttons: x right minus left, y up minus down.
    auto held = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad.sdl, b) ? 1.f : 0.f; };
    // Built from the current state of all four buttons, not from this event alone. Holding right
    // gives 1, adding left gives 0, and letting go of right then gives -1.
    const float x = held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) - held(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    const float y = held(SDL_CONTROLLER_BUTTON_DPAD_UP) - held(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    // Only a changed axis is reported, and the new value is stored in the same expression;
    // pressing A, for instance, sends no axis update.
    if (x != pad.dpadX) c.axisChanged(GameController::DPAD_X, pad.dpadX = x);
    if (y != pad.dpadY) c.axisChanged(GameController::DPAD_Y, pad.dpadY = y);
}

void SdlHost::padAxis(const SDL_ControllerAxisEvent& e) {
    auto it = pads_.find(e.which);
    if (it == pads_.end()) return;
    GameController& c = *it->second.controller;
    c.setPlayerIndex(SDL_GameControllerGetPlayerIndex(it->second.sdl));
    switch (e.axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: c.axisChanged(GameController::LEFT_THUMB_X, normalised(e.value)); break;
    // SDL's y grows downward; the controller model's upward.
    case SDL_CONTROLLER_AXIS_LEFTY: c.axisChanged(GameController::LEFT_THUMB_Y, -normalised(e.value)); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: c.axisChanged(GameController::RIGHT_THUMB_X, normalised(e.value)); break;
    case SDL_CONTROLLER_AXIS_RIGHTY: c.axisChanged(GameController::RIGHT_THUMB_Y, -normalised(e.value)); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
        // The controller model treats triggers as buttons with a value, so they go through
        // buttonChanged. A reading of 16384 gives about 0.5, and anything above 0 counts as
        // pressed.
        const float v = std::max(0.f, normalised(e.value));
        c.buttonChanged(e.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? GameController::LEFT_TRIGGER
                                                                  : GameController::RIGHT_TRIGGER,
                        v, v > 0.f);
        break;
    }
    default: break;
    }
}

// Paces the loop against a schedule: nextRefresh_ advances by a fixed period, 16666 microseconds
// at 60 Hz, not from the moment of waking. SDL_Delay takes whole milliseconds, so a wait of 16666
// sleeps for 16; the remainder carries over into the next wait. A caller less than one period late
// does not sleep and catches up.
void SdlHost::waitForRefresh() {
    const uint64_t period = 1000000u / static_cast<uint64_t>(refreshRate_);
    const uint64_t now = lang::clock::nowMicros();
    // More than a refresh behind (a stall, the first call): start afresh.
    if (nextRefresh_ + period < now) nextRefresh_ = now;
    // The comparison also protects the unsigned subtraction, which would wrap to a huge delay if
    // now were later.
    if (nextRefresh_ > now) SDL_Delay(static_cast<Uint32>((nextRefresh_ - now) / 1000));
    nextRefresh_ += period;
}

}  // namespace framework
