// The web engine behind an ad web view controller: the seven operations the
// controller uses, over the platform's web view. The two engines a device may
// offer map to the same platform web view; the one chosen is kept as a name.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include <lang/Ptr.h>
#include <webview/WebViewBackend.h>

namespace qvs {
namespace ads {

class AdsWebViewProvider {
public:
    // engine: "WKWebView" or "UIWebView".
    AdsWebViewProvider(const std::string& engine, const platform::Rect& frame);
    ~AdsWebViewProvider();
    AdsWebViewProvider(const AdsWebViewProvider&) = delete;
    AdsWebViewProvider& operator=(const AdsWebViewProvider&) = delete;

    // delegate: not owned; null detaches.
    void setDelegateView(platform::WebViewDelegate* delegate);
    // Not opaque, clear background, no bouncing.
    void setConfiguration();
    void allowInlineMediaPlayback(bool allow, bool playbackRequiresUserAction);
    // completion (may be empty) gets the result text ("" when none) and an error ("" when none).
    void evaluateJavaScript(const std::string& script,
                            const std::function<void(const std::string& result, const std::string& error)>& completion);
    void reloadView();
    void loadRequestWithStringUrl(const std::string& url);
    // baseUrl: "" for none; a text starting with "/" is a file path.
    void loadHTMLString(const std::string& html, const std::string& baseUrl);

    const std::string& engine() const { return engine_; }
    const lang::Ptr<platform::WebViewBackend>& view() const { return view_; }
    bool allowsInlineMediaPlayback() const { return inlineMediaPlayback_; }
    bool mediaPlaybackRequiresUserAction() const { return requiresUserAction_; }
    bool bounces() const { return bounces_; }
    bool scrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    // The web view's scale transform (both directions).
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }

    // file:// for a path starting with "/", the text itself otherwise.
    static std::string stringToURL(const std::string& text);

private:
    std::string engine_;
    lang::Ptr<platform::WebViewBackend> view_;
    bool inlineMediaPlayback_ = false;
    bool requiresUserAction_ = true;
    bool bounces_ = true;
    bool scrollEnabled_ = true;
    double scale_ = 1.0;
};

}  // namespace ads
}  // namespace qvs
