#include <webads/detail/WrapperPage.h>

namespace qvs {
namespace ads {
namespace detail {

bool loadsMraidScript(const std::string& markup) {
    const size_t p = markup.find("mraid.js");
    if (p == std::string::npos) return false;
    const size_t lt = markup.rfind('<', p);
    if (lt == std::string::npos || markup.compare(lt + 1, 6, "script") != 0) return false;
    // Index arithmetic kept unsigned-safe: "src" must start before p - 4, so none
    // can when p < 4; a search start past the end finds nothing.
    if (p < 4) return false;
    const size_t src = markup.find("src", lt + 8);
    if (src == std::string::npos || src >= p - 4) return false;
    const size_t gt = markup.find('>', lt);
    return gt != std::string::npos && gt > p;
}

bool fillsForStandard(const std::string& markup, const std::string& standard, bool interstitial) {
    if (standard == "html") return interstitial;
    if (standard != "mraid") return false;
    return loadsMraidScript(markup) ? false : interstitial;
}

std::string wrapperPage(const std::string& body, bool fill) {
    static const char* const FULL = "height:100%;width:100%;";
    std::string page =
        "<html><head><meta name=\"viewport\" content=\"initial-scale=1, user-scalable=no\" />"
        "<style type=\"text/css\">";
    page += "html{";
    if (fill) page += FULL;
    page += "margin:0;padding:0;border:0;}body{";
    if (fill) page += FULL;
    page +=
        "margin:0;padding:0;border:0;-webkit-user-select:none;-webkit-touch-callout:none;"
        "-webkit-tap-highlight-color: rgba(0,0,0,0);}</style></head><body>";
    if (fill) {
        page +=
            "<table style='height:100%;width:100%;margin:0;padding:0;border:0'><tr>"
            "<td style='vertical-align:midle;text-align:center'>";
    }
    page += body;
    if (fill) page += "</td></tr></table>";
    page += "</body></html>";
    return page;
}

}  // namespace detail
}  // namespace ads
}  // namespace qvs
