// Fuzz target for inline ad markup: the test for the markup's own MRAID script
// tag, the wrapper page around it, and the "uiProperties" reader of the ad web
// view, all with any text.
#include <webads/ZVTWebViewController.h>
#include <webads/detail/WrapperPage.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool own = qvs::ads::detail::loadsMraidScript(text);
    if (own && text.find("mraid.js") == std::string::npos) std::abort();
    for (bool interstitial : {false, true}) {
        const bool fill = qvs::ads::detail::fillsForStandard(text, "mraid", interstitial);
        if (fill && (own || !interstitial)) std::abort();
        const std::string page = qvs::ads::detail::wrapperPage(text, fill);
        if (page.find(text) == std::string::npos) std::abort();
    }
    lang::Ptr<qvs::ads::ZVTWebViewController> c(new qvs::ads::ZVTWebViewController(nullptr, false));
    c->setUIProperties(text);
    if (c->animation() < 0 || c->animation() > 3) std::abort();
    return 0;
}
