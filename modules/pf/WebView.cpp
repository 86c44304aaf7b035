// pf::WebView: pixels to points, and the controller's view in the key window.
#include <pf/WebView.h>

#include <device/DeviceProfile.h>
#include <pf/QXWebViewController.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

namespace pf {
namespace {

// Lays a web page controller's view over the root view and forwards calls to that controller,
// turning pixels into points on the way: at scale 2, 100 pixels become 50 points. The constructor
// creates the controller, which the other methods use without a null test. The destructor works in
// the opposite order, taking the view off the screen before the controller is let go.
float toPoints(int pixels) {
    const float inverse = 1.0f / platform::currentDevice().scale;
    return static_cast<float>(pixels) * inverse;
}

}  // namespace

WebView::WebView(int x, int y, int width, int height, bool transparentBackground) {
    const platform::Rect frame{toPoints(x), toPoints(y), toPoints(width), toPoints(height)};
    controller_ = new QXWebViewController(frame, transparentBackground);
    // Without a root view controller the view is still requested but gets no parent here.
    if (platform::ViewController* root = platform::Window::keyRootViewController())
        root->view()->addSubview(controller_->view());
    else
        controller_->view();
}

WebView::~WebView() {
    controller_->view()->removeFromSuperview();
    // Cleared first, so a controller still held elsewhere has no listener left to call.
    controller_->webViewObserver = nullptr;
    controller_ = nullptr;
}

void WebView::loadUrl(const std::string& url) { controller_->loadUrl(url); }
void WebView::loadLocalUrl(const std::string& path) { controller_->loadLocalUrl(path); }
void WebView::reload() { controller_->reload(); }
void WebView::show() { controller_->show(); }
void WebView::hide() { controller_->hide(); }

void WebView::relocate(int x, int y) {
    const float scale = platform::currentDevice().scale;
    controller_->relocateWithPoint(static_cast<float>(x) / scale, static_cast<float>(y) / scale);
}

void WebView::resize(int width, int height) {
    const float scale = platform::currentDevice().scale;
    controller_->resize(static_cast<float>(width) / scale, static_cast<float>(height) / scale);
}

void WebView::setListener(WebViewListener* listener) {
    // Null leaves the present listener attached.
    if (!listener) return;
    listener->webView = this;
    controller_->webViewObserver = listener;
}

WebViewListener* WebView::getListener() const { return controller_->webViewObserver; }

std::unique_ptr<std::string> WebView::executeJavaScript(const std::string& script) {
    std::optional<std::string> result = controller_->executeJavaScript(script);
    // Null means no string came back; an empty string still gives a non-null pointer.
    if (!result) return nullptr;
    return std::make_unique<std::string>(std::move(*result));
}

void WebView::asyncExecuteJavaScript(const std::string& script) { controller_->asyncExecuteJavaScript(script); }

bool WebView::isSupported() { return true; }

}  // namespace pf
