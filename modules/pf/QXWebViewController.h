// Owns the platform web view of a pf::WebView and is its delegate: loads, the
// fade, scripts, the two injected bridge functions and the page's script object,
// the decision over every navigation ("js-call:" and "wv-call:" are intercepted)
// and the load reports to the listener. Frames in points. Main thread only.
#pragma once

#include <optional>
#include <string>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <webview/WebViewBackend.h>

namespace pf {

class WebViewListener;

class QXWebViewController : public lang::Object, public platform::WebViewDelegate {
public:
    QXWebViewController(const platform::Rect& frame, bool transparentBackground);
    // Stops loading and detaches from the web view.
    ~QXWebViewController() override;

    // The web view, created on first use (alpha 0, this controller as delegate).
    const lang::Ptr<platform::WebViewBackend>& view();
    const lang::Ptr<platform::WebViewBackend>& webView() const { return webView_; }

    const platform::Rect& viewRect() const { return viewRect_; }
    bool createWithTransparentBackground() const { return transparent_; }
    // Not owned; null: none.
    WebViewListener* webViewObserver = nullptr;

    void loadUrl(const std::string& url);
    // Rejected paths are logged and load nothing.
    void loadLocalUrl(const std::string& path);
    // A bundle file read as UTF-8 and loaded with its own file URL as base; a
    // missing or non-UTF-8 file loads nothing.
    void loadLocalUrl(const std::string& name, const std::string& type, const std::string& directory);
    void reload();
    void show();
    void hide();
    void onVisibilityChanged(bool visible);
    void relocateWithPoint(float x, float y);
    void resize(float width, float height);
    void resizeWithFrame(const platform::Rect& frame, double animationSeconds);

    std::optional<std::string> executeJavaScript(const std::string& script);
    void asyncExecuteJavaScript(const std::string& script);
    void injectJSToLuaInterface();
    void injectJSToNativeInterface();
    void dispatchCallFromJavaScript(const std::string& name);

    // platform::WebViewDelegate
    void webViewDidFinishLoad() override;
    void webViewDidFailLoad(const std::string& domain, int code) override;
    bool shouldStartLoad(const std::string& url, int navigationType) override;

private:
    std::string pageTitle();

    platform::Rect viewRect_;
    bool transparent_;
    lang::Ptr<platform::WebViewBackend> webView_;
};

}  // namespace pf
