// The window's root view controller: turns the platform's touches into the
// engine's touch records for the application object and the App::EVENT_TOUCH_*
// events, emulates a mouse with the first finger (moves and LBUTTON, key 57),
// offers the configured interface orientations, rotates its view with the device
// when allowed, and starts rendering when the view appears or the application
// becomes active. Main thread.
#pragma once

#include <vector>

#include <framework/MyEAGLView.h>
#include <framework/Touch.h>
#include <gr/Context.h>
#include <ui/ViewController.h>

namespace framework {

class MyEAGLViewController : public platform::ViewController {
public:
    // Platform interface-orientation mask bits.
    enum {
        MASK_PORTRAIT = 2,
        MASK_PORTRAIT_UPSIDE_DOWN = 4,
        MASK_LANDSCAPE_RIGHT = 8,
        MASK_LANDSCAPE_LEFT = 16
    };

    // allowedOrientations is copied (null: none). Observes device rotation.
    MyEAGLViewController(const lang::Ptr<MyEAGLView>& view,
                         const std::vector<gr::Context::OrientationType>* allowedOrientations);
    ~MyEAGLViewController() override;

    // The changed touches in the set's order; touches of other views are skipped.
    // Nothing happens while no application object exists.
    void touchesBegan(const std::vector<const Touch*>& touches);
    void touchesMoved(const std::vector<const Touch*>& touches);
    void touchesEnded(const std::vector<const Touch*>& touches);
    void touchesCancelled(const std::vector<const Touch*>& touches);

    // Stored only.
    void setContext(gr::Context* context) { m_grContext = context; }
    // The emulated mouse forgets its finger; no event is raised.
    void resetTouches() { m_singleTouch = nullptr; }
    const Touch* singleTouch() const { return m_singleTouch; }

    int supportedInterfaceOrientations() const;
    void appDidBecomeActive();
    void viewDidAppear();
    void viewDidDisappear();
    bool prefersStatusBarHidden() const { return true; }
    // Gives the view the bounds of an interface orientation: the screen's
    // portrait bounds, exchanged for 1 and 3. The next layout rebuilds the
    // framebuffer when that changes its pixel size.
    void setInterfaceOrientation(gr::Context::OrientationType orientation);

    MyEAGLView* eaglView() const { return view_; }

private:
    enum Phase { BEGAN, MOVED, ENDED };
    void handleTouches(const std::vector<const Touch*>& touches, Phase phase);
    // The platform's autorotation: an allowed device orientation turns the view.
    void deviceRotated(int deviceOrientation);

    gr::Context* m_grContext = nullptr;
    std::vector<gr::Context::OrientationType> m_allowedOrientations;
    const Touch* m_singleTouch = nullptr;  // not owned
    MyEAGLView* view_;                     // held as the controller's view
    int rotationObserver_ = 0;
};

}  // namespace framework
