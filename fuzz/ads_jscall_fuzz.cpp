// Fuzz target for the page-to-native bridge of ad web views: the first byte picks
// the dialect, the placement and whether the page has loaded; every further line
// is a "js-call:" command sent through the controller's navigation policy (the
// prefix match, the argument split, percent-decoding, the MRAID geometry). Also
// feeds the whole text to the UI-properties reader.
#include <webads/ZVTWebViewController.h>
#include <webads/detail/UrlArgs.h>

#include <ui/ViewController.h>
#include <ui/Window.h>
#include <webview/WebViewStandIn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Screen {
    lang::Ptr<platform::Window> window{new platform::Window(platform::Rect{0, 0, 320, 568})};
    lang::Ptr<platform::ViewController> root{new platform::ViewController("Root")};
    Screen() {
        root->view()->setFrame(platform::Rect{0, 0, 320, 568});
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Screen screen;
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    static const char* const standards[] = {"html", "wexel", "mraid", "mraid"};
    lang::Ptr<qvs::ads::ZVTWebViewController> c(new qvs::ads::ZVTWebViewController(nullptr, mode & 16));
    c->setUIProperties(text);
    c->setUIProperties(R"({"animation":"none"})");
    if (mode & 4) c->setFrame(0, (mode >> 5) * 40, 640, 100);
    c->setRichMediaStandard(standards[mode & 3]);
    c->load("http://ads.test/page.html");
    auto& page = static_cast<platform::WebViewStandIn&>(*c->webView().view());
    if (mode & 8) page.finishLoad();
    c->present();

    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string command = text.substr(start, end - start);
        page.navigate("js-call:" + command, (mode & 128) ? platform::NAVIGATION_LINK_CLICKED : platform::NAVIGATION_OTHER);
        const std::string decoded = qvs::ads::detail::percentDecode(command);
        if (decoded.size() > command.size()) std::abort();
        (void)qvs::ads::detail::intValue(command);
        start = end + 1;
    }
    if (c->closeButton()) c->closeButton()->tap();
    c->dismissAnimated(false);
    c->removeViewFromSuperview();
    c->shutDown();
    return 0;
}
