// Fuzz target for the page-to-native bridge of ad web views: the first byte picks
// the dialect, the placement and whether the page has loaded; every further line
// is a "js-call:" command sent through the controller's navigation policy (the
// prefix match, the argument split, percent-decoding, the MRAID geometry); a line
// starting with ">" goes to the page of the latest second part instead, even one
// its ad has let go. Also feeds the whole text to the UI-properties reader. After
// the ad is gone, every second part's page closes, and nothing may be left
// presented on the root.
#include <webads/ZVTWebViewController.h>
#include <webads/detail/UrlArgs.h>

#include <ui/ViewController.h>
#include <ui/Window.h>
#include <webview/WebViewStandIn.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

    const int navigation = (mode & 128) ? platform::NAVIGATION_LINK_CLICKED : platform::NAVIGATION_OTHER;
    std::vector<lang::Ptr<qvs::ads::ZVTWebViewController>> seconds;
    auto pageOf = [](qvs::ads::ZVTWebViewController& controller) -> platform::WebViewStandIn& {
        return static_cast<platform::WebViewStandIn&>(*controller.webView().view());
    };
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string command = text.substr(start, end - start);
        if (!command.empty() && command[0] == '>') {
            if (!seconds.empty()) pageOf(*seconds.back()).navigate("js-call:" + command.substr(1), navigation);
        } else {
            page.navigate("js-call:" + command, navigation);
        }
        if (c->secondPart() && (seconds.empty() || seconds.back().get() != c->secondPart())) {
            seconds.emplace_back(c->secondPart());
            pageOf(*seconds.back()).finishLoad();
        }
        const std::string decoded = qvs::ads::detail::percentDecode(command);
        if (decoded.size() > command.size()) std::abort();
        (void)qvs::ads::detail::intValue(command);
        start = end + 1;
    }
    if (c->closeButton()) c->closeButton()->tap();
    c->dismissAnimated(false);
    c->removeViewFromSuperview();
    c->shutDown();
    c = nullptr;
    for (auto& second : seconds) pageOf(*second).navigate("js-call:close", platform::NAVIGATION_OTHER);
    if (screen.root->presentedViewController()) std::abort();
    return 0;
}
