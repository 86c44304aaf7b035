// The web view's controller: loading, fading, scripts and the navigation bridge.
#include <pf/QXWebViewController.h>

#include <cstring>

#include <io/BundleFileSystem.h>
#include <lang/Log.h>
#include <lang/Throwable.h>
#include <pf/Launcher.h>
#include <pf/WebViewListener.h>
#include <pf/WebViewScripts.h>
#include <util/loadData.h>

namespace pf {
namespace {

// Drives a lazily created web view and decides over its navigations. Loads, scripts and frame
// changes go through view(), which creates the web view on first need and makes this controller
// its delegate. When a page finishes, the bridge functions are injected before the observer hears
// of it; the page then calls back by navigating to prefixed URLs, which shouldStartLoad()
// intercepts and refuses. Observer callbacks may release this controller, so the delegate methods
// hold a reference to it while they run.
const char* const TAG = "WebView";

bool startsWith(const std::string& text, const char* prefix) {
    // compare() clips the count to the text's length, so a text shorter than the prefix simply
    // does not match.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

QXWebViewController::QXWebViewController(const platform::Rect& frame, bool transparentBackground)
    : viewRect_(frame), transparent_(transparentBackground) {}

QXWebViewController::~QXWebViewController() {
    // Null when view() was never called. A running animation can hold the web view beyond this
    // destructor, so the delegate pointer has to be cleared.
    if (webView_) {
        webView_->stopLoading();
        webView_->setDelegate(nullptr);
        webView_ = nullptr;
    }
}

const lang::Ptr<platform::WebViewBackend>& QXWebViewController::view() {
    if (!webView_) {
        webView_ = platform::WebViewBackend::create(viewRect_);
        // Stays invisible until show() fades it in, so a page can load unseen.
        webView_->setAlpha(0.0f);
        if (transparent_) {
            webView_->setOpaque(false);
            webView_->setClearBackground(true);
        }
        webView_->setDelegate(this);
    }
    return webView_;
}

void QXWebViewController::loadUrl(const std::string& url) { view()->loadRequest(url); }

void QXWebViewController::loadLocalUrl(const std::string& path) {
    const std::optional<LocalPagePath> parts = splitLocalPagePath(path);
    // For example, "pages/help.html" splits into directory "pages", name "help" and extension
    // "html".
    if (!parts) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR,
                       "Not a bundle page path of the form directory/name.extension: %s", path.c_str());
        return;
    }
    loadLocalUrl(parts->name, parts->extension, parts->directory);
}

void QXWebViewController::loadLocalUrl(const std::string& name, const std::string& type,
                                       const std::string& directory) {
    const std::string relative = directory + "/" + name + "." + type;
    std::string html;
    try {
        // A missing file returns without a log entry, while read errors and wrong encoding are
        // logged. In each of these cases the page already shown is left alone.
        if (!io::BundleFileSystem::isFile(relative)) return;
        lang::Ptr<io::InputStream> in = io::BundleFileSystem::openInputStream(relative);
        const std::vector<uint8_t> bytes = util::loadData(*in, std::nullopt, false);
        html.assign(bytes.begin(), bytes.end());
    } catch (const lang::Throwable& e) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Cannot read %s: %s",
                       relative.c_str(), e.what());
        return;
    }
    if (!isUTF8(html)) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "%s is not UTF-8 text",
                       relative.c_str());
        return;
    }
    const std::string absolute = io::BundleFileSystem::abspath(relative);
    // With the file's own URL as base, relative links in the page resolve next to that file.
    view()->loadHTMLString(html, "file://" + absolute);
}

void QXWebViewController::reload() { view()->reload(); }

void QXWebViewController::show() {
    const lang::Ptr<platform::WebViewBackend>& v = view();
    if (platform::View* parent = v->parent()) parent->addSubview(v);
    // The animation gets its own reference, because the controller may drop webView_ before the
    // half second is over.
    lang::Ptr<platform::WebViewBackend> target = v;
    v->animate("show", 0.5, [target]() { target->setAlpha(1.0f); });
    // Sent once the fade has been requested, without waiting for it to finish.
    onVisibilityChanged(true);
}

void QXWebViewController::hide() {
    // Takes effect at once, with no fade. Going through view() means that hiding before any load
    // creates the web view.
    view()->setAlpha(0.0f);
    onVisibilityChanged(false);
}

void QXWebViewController::onVisibilityChanged(bool visible) {
    // The flag is put into the visibility script first, and that whole script is then put into the
    // async wrapper.
    asyncExecuteJavaScript(fillPlaceholder(JS_VISIBILITY_CHANGED, visible ? "true" : "false"));
}

void QXWebViewController::relocateWithPoint(float x, float y) {
    // Starts from the current frame so that the size is kept. view() also guarantees that webView_
    // is not null below.
    platform::Rect f = view()->frame();
    f.x = x;
    f.y = y;
    webView_->setFrame(f);
}

void QXWebViewController::resize(float width, float height) {
    platform::Rect f = view()->frame();
    f.width = width;
    f.height = height;
    webView_->setFrame(f);
}

void QXWebViewController::resizeWithFrame(const platform::Rect& frame, double animationSeconds) {
    const lang::Ptr<platform::WebViewBackend>& v = view();
    if (animationSeconds > 0) {
        lang::Ptr<platform::WebViewBackend> target = v;
        // The frame is captured by value, since the caller's rectangle may be gone when the
        // animation runs. A duration of zero or less sets the frame directly.
        v->animate("resize", animationSeconds, [target, frame]() { target->setFrame(frame); });
    } else {
        v->setFrame(frame);
    }
}

std::optional<std::string> QXWebViewController::executeJavaScript(const std::string& script) {
    return view()->evaluateJavaScript(script);
}

void QXWebViewController::asyncExecuteJavaScript(const std::string& script) {
    // The script's result is dropped; callers that need a value use executeJavaScript().
    executeJavaScript(fillPlaceholder(JS_ASYNC_WRAPPER, script));
}

void QXWebViewController::injectJSToLuaInterface() { executeJavaScript(JS_CALL_NATIVE_FUNCTION); }

void QXWebViewController::injectJSToNativeInterface() {
    // Both parts go out as one script, with the function placed ahead of the object that exposes
    // "show" and "hide".
    executeJavaScript(std::string(JS_CALL_WEBVIEW_FUNCTION) +
                      buildJavaScriptInterface(JS_OBJECT_NAME, {"show", "hide"}, 1));
}

void QXWebViewController::dispatchCallFromJavaScript(const std::string& name) {
    // Names other than these two are ignored, so a page can reach nothing else this way.
    if (name == JS_SHOW_FUNCTION)
        show();
    else if (name == JS_HIDE_FUNCTION)
        hide();
}

std::string QXWebViewController::pageTitle() { return executeJavaScript(JS_TITLE_QUERY).value_or(std::string()); }

void QXWebViewController::webViewDidFinishLoad() {
    // A listener may delete the web view, and with it this controller.
    lang::Ptr<QXWebViewController> keep(this);
    // Repeated for every finished load, because a new page does not inherit functions from the
    // previous one. It precedes onPageLoaded() so that the listener can already rely on them.
    injectJSToLuaInterface();
    injectJSToNativeInterface();
    if (!webViewObserver) return;
    const std::string title = pageTitle();
    // Tested again because the observer may have been cleared while the title script ran.
    if (webViewObserver) webViewObserver->onPageLoaded(true, title, webViewObserver->webView);
}

void QXWebViewController::webViewDidFailLoad(const std::string& domain, int code) {
    lang::Ptr<QXWebViewController> keep(this);
    if (!webViewObserver) return;
    // A cancelled load, for instance one replaced by a newer request, is reported as loaded, with
    // the current title. Domain and code must both match, since codes have meaning only within
    // their domain. The bridge is not injected on this path.
    if (domain == platform::URL_ERROR_DOMAIN && code == platform::URL_ERROR_CANCELLED) {
        const std::string title = pageTitle();
        if (webViewObserver) webViewObserver->onPageLoaded(true, title, webViewObserver->webView);
    } else {
        webViewObserver->onPageLoaded(false, std::string(), webViewObserver->webView);
    }
}

bool QXWebViewController::shouldStartLoad(const std::string& url, int navigationType) {
    lang::Ptr<QXWebViewController> keep(this);
    // Both bridge prefixes are tested before the navigation type, so calls from scripts are caught
    // as well as clicked links. Returning false keeps the web view on its page.
    if (startsWith(url, JS_CALL_PREFIX)) {
        if (!webViewObserver) return false;
        // Decoding starts after the prefix, so "a%20b" behind it reaches the observer as "a b".
        const std::optional<std::string> message = percentDecodeUTF8(url, std::strlen(JS_CALL_PREFIX));
        if (!message) {
            lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR,
                           "Dropped a js-call whose escapes do not decode as UTF-8");
            return false;
        }
        webViewObserver->onCallFromJavaScript(*message, webViewObserver->webView);
        return false;
    }
    if (startsWith(url, WV_CALL_PREFIX)) {
        // The rest of the URL is used as the function name without percent-decoding.
        dispatchCallFromJavaScript(url.substr(std::strlen(WV_CALL_PREFIX)));
        return false;
    }
    // Loads that are not link clicks, such as those from loadUrl(), go ahead without asking the
    // observer.
    if (navigationType != platform::NAVIGATION_LINK_CLICKED) return true;
    if (!webViewObserver) return true;
    const int code = webViewObserver->onLinkClicked(url, webViewObserver->webView);
    // Only two codes stop the load, this one and the external browser below; any other value lets
    // the page load here.
    if (code == WebViewListener::DONT_LOAD_PAGE) return false;
    if (code == WebViewListener::LOAD_PAGE_INTO_EXTERNAL_BROWSER) {
        lang::Ptr<Launcher> launcher(new Launcher());
        launcher->openURL(url);
        return false;
    }
    return true;
}

}  // namespace pf
