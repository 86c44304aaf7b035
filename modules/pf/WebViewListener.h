// Receiver of a pf::WebView's events: finished loads, clicked links and messages
// the page sends through callNativeFunction. Not owned by the web view.
#pragma once

#include <string>

namespace pf {

class WebView;

class WebViewListener {
public:
    // Load codes that onLinkClicked returns; any other value loads like LOAD_PAGE_INTO_WEBVIEW.
    enum LoadCode { DONT_LOAD_PAGE = 0, LOAD_PAGE_INTO_WEBVIEW = 1, LOAD_PAGE_INTO_EXTERNAL_BROWSER = 2 };

    virtual ~WebViewListener() = default;

    // All main thread, during the web view's own delegate calls; view is webView.
    // success false: the load failed (title ""); a cancelled load counts as success.
    virtual void onPageLoaded(bool success, const std::string& title, WebView* view) = 0;
    virtual int onLinkClicked(const std::string& url, WebView* view) = 0;
    // message: the page's text with its percent escapes undone.
    virtual void onCallFromJavaScript(const std::string& message, WebView* view) = 0;

    // The web view served; written by pf::WebView::setListener.
    WebView* webView = nullptr;
};

}  // namespace pf
