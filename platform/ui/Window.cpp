// The window and the process-wide key window.
#include <ui/Window.h>

namespace platform {
namespace {

// Not owned: the window's destructor clears it, so it cannot outlast the window.
Window* g_keyWindow = nullptr;

}  // namespace

Window::Window(const Rect& bounds) : View(bounds) {}

Window::~Window() {
    if (g_keyWindow == this) g_keyWindow = nullptr;
}

void Window::setRootViewController(const lang::Ptr<ViewController>& controller) {
    // Must come before root_ is replaced, while the old controller and its view can still be
    // reached through it.
    if (root_) root_->view()->removeFromSuperview();
    root_ = controller;
    if (root_) {
        const lang::Ptr<View>& content = root_->view();
        // The origin is 0, 0 because the content is placed inside the window, wherever the window
        // itself lies. The size is taken once; a later setFrame on the window does not pass it on.
        content->setFrame(Rect{0, 0, frame().width, frame().height});
        addSubview(content);
    }
}

void Window::makeKeyAndVisible() {
    g_keyWindow = this;
    setHidden(false);
}

bool Window::isKeyWindow() const { return g_keyWindow == this; }

Window* Window::keyWindow() { return g_keyWindow; }

ViewController* Window::keyRootViewController() {
    return g_keyWindow ? g_keyWindow->rootViewController().get() : nullptr;
}

}  // namespace platform
