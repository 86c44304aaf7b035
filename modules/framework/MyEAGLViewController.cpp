/*
 * Turns the view's touches into application touches, dispatched events and an emulated left mouse
 * button, and turns the device's rotations into new view frames. Each touch goes to the
 * application's touch list first, then to the event listeners, and finally to the mouse emulation,
 * which follows one finger at a time. A rotation must pass both the controller's and the window's
 * orientation masks before the frame is exchanged and the framebuffer rebuilt.
 */
#include <framework/MyEAGLViewController.h>

#include <device/DeviceProfile.h>
#include <framework/App.h>
#include <framework/AppController.h>
#include <lang/EventProcessor.h>

namespace framework {

MyEAGLViewController::MyEAGLViewController(const lang::Ptr<MyEAGLView>& view,
                                           const std::vector<gr::Context::OrientationType>* allowedOrientations)
    : platform::ViewController("MyEAGLViewController"), view_(view.ptr()) {
    setView(view);
    if (allowedOrientations) m_allowedOrientations = *allowedOrientations;
    // The observer captures this object, so the destructor has to remove it before the object goes
    // away.
    rotationObserver_ = platform::addOrientationObserver([this](int o) { deviceRotated(o); });
}

MyEAGLViewController::~MyEAGLViewController() { platform::removeOrientationObserver(rotationObserver_); }

void MyEAGLViewController::touchesBegan(const std::vector<const Touch*>& touches) { handleTouches(touches, BEGAN); }
void MyEAGLViewController::touchesMoved(const std::vector<const Touch*>& touches) { handleTouches(touches, MOVED); }
void MyEAGLViewController::touchesEnded(const std::vector<const Touch*>& touches) { handleTouches(touches, ENDED); }
void MyEAGLViewController::touchesCancelled(const std::vector<const Touch*>& touches) {
    // A cancelled touch ends like a lifted one; otherwise its entry and the mouse button would
    // stay down.
    handleTouches(touches, ENDED);
}

void MyEAGLViewController::handleTouches(const std::vector<const Touch*>& touches, Phase phase) {
    App* app = App::getInstance();
    if (!app) return;
    lang::event::EventProcessor& events = lang::event::EventProcessor::getDefault();
    // Touches arrive in points, the application works in pixels: x 100.5 at scale 2 becomes 201.
    const double scale = static_cast<double>(view_->contentScaleFactor());
    for (const Touch* touch : touches) {
        if (!touch || touch->view != view_) continue;
        TouchEvent r;
        r.x = static_cast<int>(touch->x * scale);
        r.y = static_cast<int>(touch->y * scale);
        // The touch object's address links the began, moved and ended events of one finger.
        r.identity = touch;
        switch (phase) {
        case BEGAN:
            app->addTouch(r);
            events.dispatch(App::EVENT_TOUCH_BEGAN, r);
            // Only a finger that lands while none is followed drives the mouse. If a second finger
            // lands and the first lifts, the second does not take over; the next new touch does.
            if (!m_singleTouch) {
                m_singleTouch = touch;
                app->mouseMove(r.x, r.y);
                if (!app->isKeyDown(KEY_LBUTTON)) {
                    app->keyDown(KEY_LBUTTON);
                    app->setKeyState(KEY_LBUTTON, true);
                }
            }
            break;
        case MOVED:
            app->updateTouch(r);
            events.dispatch(App::EVENT_TOUCH_MOVED, r);
            if (touch == m_singleTouch) {
                app->mouseMove(r.x, r.y);
                // Presses the button again if something released it while the finger was still
                // down.
                if (!app->isKeyDown(KEY_LBUTTON)) {
                    app->keyDown(KEY_LBUTTON);
                    app->setKeyState(KEY_LBUTTON, true);
                }
            }
            break;
        case ENDED:
            app->removeTouch(r);
            events.dispatch(App::EVENT_TOUCH_ENDED, r);
            if (touch == m_singleTouch) {
                m_singleTouch = nullptr;
                // The pointer moves before the button is released, so the release happens at the
                // finger's last position.
                app->mouseMove(r.x, r.y);
                if (app->isKeyDown(KEY_LBUTTON)) {
                    app->keyUp(KEY_LBUTTON);
                    app->setKeyState(KEY_LBUTTON, false);
                }
            }
            break;
        }
        // A listener may have ended the application object.
        app = App::getInstance();
        if (!app) return;
    }
}

int MyEAGLViewController::supportedInterfaceOrientations() const {
    // No configured list, or an empty one, means both landscape directions.
    if (m_allowedOrientations.empty()) return MASK_LANDSCAPE_RIGHT | MASK_LANDSCAPE_LEFT;
    const platform::DeviceProfile& device = platform::currentDevice();
    // A device that does not answer the idiom query is treated as a phone. There ORIENTATION_2
    // adds no bit, so a list holding nothing else yields mask 0 and every rotation is refused.
    const bool notPhone = device.answersIdiom && device.idiom != platform::DeviceProfile::IDIOM_PHONE;
    int mask = 0;
    for (gr::Context::OrientationType o : m_allowedOrientations) {
        switch (o) {
        case gr::Context::ORIENTATION_0: mask |= MASK_PORTRAIT; break;
        case gr::Context::ORIENTATION_1: mask |= MASK_LANDSCAPE_RIGHT; break;
        case gr::Context::ORIENTATION_3: mask |= MASK_LANDSCAPE_LEFT; break;
        case gr::Context::ORIENTATION_2:
            if (notPhone) mask |= MASK_PORTRAIT_UPSIDE_DOWN;
            break;
        }
    }
    return mask;
}

void MyEAGLViewController::appDidBecomeActive() { view_->startRender(); }

void MyEAGLViewController::viewDidAppear() { view_->startRender(); }

void MyEAGLViewController::viewDidDisappear() {
    App* app = App::getInstance();
    if (!app) return;
    // Drops all touches and releases the emulated button, so neither stays down while the view is
    // hidden.
    app->clearTouches();
    if (m_singleTouch) {
        m_singleTouch = nullptr;
        if (app->isKeyDown(KEY_LBUTTON)) {
            app->keyUp(KEY_LBUTTON);
            app->setKeyState(KEY_LBUTTON, false);
        }
    }
}

void MyEAGLViewController::deviceRotated(int o) {
    // Other device positions have no interface orientation and leave the view as it is.
    if (o < platform::ORIENTATION_PORTRAIT || o > platform::ORIENTATION_LANDSCAPE_RIGHT) return;
    // Interface orientation o has mask bit 1 << o; the window narrows the controller's mask.
    const int bit = 1 << o;
    AppController* delegate = AppController::sharedDelegate();
    const int windowMask = delegate ? delegate->supportedInterfaceOrientationsForWindow() : ~0;
    // For o = 3 the bit is 8: masks 24 and 10 share it and the view turns, while a window mask of
    // 2 refuses. Without a delegate only the controller's mask counts.
    if (!(supportedInterfaceOrientations() & windowMask & bit)) return;
    setInterfaceOrientation(AppController::toContextOrientation(o));
    // Follows the new frame, because the rebuild is decided by comparing its pixel size with the
    // backing size.
    view_->layoutSubviews();
}

void MyEAGLViewController::setInterfaceOrientation(gr::Context::OrientationType orientation) {
    const platform::DeviceProfile& device = platform::currentDevice();
    const bool landscape = orientation == gr::Context::ORIENTATION_1 || orientation == gr::Context::ORIENTATION_3;
    platform::Rect frame = view_->frame();
    // The profile's sizes are those of portrait, so landscape exchanges them: 375 by 667 points
    // become 667 by 375. The frame's origin is kept.
    frame.width = landscape ? device.heightPoints() : device.widthPoints();
    frame.height = landscape ? device.widthPoints() : device.heightPoints();
    view_->setFrame(frame);
}

}  // namespace framework
