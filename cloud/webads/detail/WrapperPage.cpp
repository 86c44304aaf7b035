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

}  // namespace detail
}  // namespace ads
}  // namespace qvs
