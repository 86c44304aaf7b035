// Fuzz target: the web view's decision over any URL text (first byte: the
// navigation type): "js-call:" messages with bad escapes or bad UTF-8, "wv-call:"
// names, clicked links. A js-call is never loaded and reaches the listener only
// decoded as UTF-8.
#include <pf/QXWebViewController.h>
#include <pf/WebViewListener.h>
#include <pf/WebViewScripts.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Listener : pf::WebViewListener {
    void onPageLoaded(bool, const std::string&, pf::WebView*) override {}
    int onLinkClicked(const std::string& url, pf::WebView*) override { return static_cast<int>(url.size() % 4); }
    void onCallFromJavaScript(const std::string& message, pf::WebView*) override {
        if (!pf::isUTF8(message)) std::abort();
        ++calls;
    }
    int calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int type = data[0] % 7;
    const std::string url(reinterpret_cast<const char*>(data + 1), size - 1);
    lang::Ptr<pf::QXWebViewController> controller(new pf::QXWebViewController(platform::Rect{0, 0, 10, 10}, true));
    controller->view();
    Listener listener;
    controller->webViewObserver = &listener;
    // Code 2 would start the system's opener: keep links to codes 0, 1 and 3.
    if (url.compare(0, 8, "js-call:") != 0 && url.compare(0, 8, "wv-call:") != 0 && type == 0 && url.size() % 4 == 2)
        return 0;
    const bool load = controller->shouldStartLoad(url, type);
    if (url.compare(0, 8, "js-call:") == 0 || url.compare(0, 8, "wv-call:") == 0) {
        if (load) std::abort();
        if (listener.calls != (pf::percentDecodeUTF8(url.substr(8)) ? 1 : 0) && url.compare(0, 8, "js-call:") == 0)
            std::abort();
    }
    return 0;
}
