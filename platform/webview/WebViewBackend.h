// The platform web view as the engine's web-view controller needs it: a view that
// loads a URL or an HTML text, runs a script and returns its string result,
// animates its properties, and tells its delegate about loads and navigations.
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <ui/View.h>

namespace platform {

// Navigation types of WebViewDelegate::shouldStartLoad.
enum NavigationType {
    NAVIGATION_LINK_CLICKED = 0,
    NAVIGATION_FORM_SUBMITTED = 1,
    NAVIGATION_BACK_FORWARD = 2,
    NAVIGATION_RELOAD = 3,
    NAVIGATION_FORM_RESUBMITTED = 4,
    NAVIGATION_OTHER = 5
};

// The error domain of cancelled and failed URL loads and some of its codes.
constexpr const char* URL_ERROR_DOMAIN = "NSURLErrorDomain";
constexpr int URL_ERROR_CANCELLED = -999;
constexpr int URL_ERROR_TIMED_OUT = -1001;
constexpr int URL_ERROR_CANNOT_FIND_HOST = -1003;
constexpr int URL_ERROR_CANNOT_CONNECT_TO_HOST = -1004;
constexpr int URL_ERROR_NETWORK_CONNECTION_LOST = -1005;

class WebViewDelegate {
public:
    virtual void webViewDidFinishLoad() = 0;
    virtual void webViewDidFailLoad(const std::string& domain, int code) = 0;
    // url: the request's absolute URL text; true lets the web view load it.
    virtual bool shouldStartLoad(const std::string& url, int navigationType) = 0;

protected:
    ~WebViewDelegate() = default;
};

class WebViewBackend : public View {
public:
    explicit WebViewBackend(const Rect& frame) : View(frame) {}

    virtual void loadRequest(const std::string& url) = 0;
    virtual void loadHTMLString(const std::string& html, const std::string& baseURL) = 0;
    virtual void reload() = 0;
    virtual void stopLoading() = 0;
    // The script's result; nothing when the page gives no string.
    virtual std::optional<std::string> evaluateJavaScript(const std::string& script) = 0;
    // Runs changes as an animation called name over duration seconds.
    virtual void animate(const std::string& name, double duration, const std::function<void()>& changes) = 0;

    virtual void setOpaque(bool opaque) = 0;
    virtual void setClearBackground(bool clear) = 0;

    // delegate: not owned; null detaches.
    void setDelegate(WebViewDelegate* delegate) { delegate_ = delegate; }
    WebViewDelegate* delegate() const { return delegate_; }

    // Makes the platform's web view; a WebViewStandIn unless a factory is set.
    static lang::Ptr<WebViewBackend> create(const Rect& frame);
    using Factory = std::function<lang::Ptr<WebViewBackend>(const Rect& frame)>;
    static void setFactory(Factory factory);

private:
    WebViewDelegate* delegate_ = nullptr;
};

}  // namespace platform
