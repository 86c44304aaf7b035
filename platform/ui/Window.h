// The application window of the presentation model: bounds in points, a root view
// controller, and the process-wide key window that services present over. Main
// thread only.
#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <ui/View.h>
#include <ui/ViewController.h>

namespace platform {

class Window : public View {
public:
    explicit Window(const Rect& bounds);
    // A key window that dies stops being the key window.
    ~Window() override;

    const lang::Ptr<ViewController>& rootViewController() const { return root_; }
    // The root controller's view becomes the window's only content view.
    void setRootViewController(const lang::Ptr<ViewController>& controller);

    // Makes this the key window and shows it.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // The key window, null while there is none (not owned).
    static Window* keyWindow();
    // The key window's root view controller; null without a key window or root.
    static ViewController* keyRootViewController();

private:
    lang::Ptr<ViewController> root_;
};

}  // namespace platform
