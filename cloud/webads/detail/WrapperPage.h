// The small page that carries inline ad markup and image ads, and the test of
// whether inline markup loads the MRAID script through its own script tag.
#pragma once

#include <string>

#include <ads/WrapperPage.h>

namespace qvs {
namespace ads {
namespace detail {

// True when "mraid.js" occurs in markup (first at p), the last "<" at or before p
// (lt) starts "<script", the first "src" at or after lt + 8 lies before p - 4,
// and the first ">" at or after lt lies after p.
bool loadsMraidScript(const std::string& markup);
// The fill flag of inline markup of the given standard.
bool fillsForStandard(const std::string& markup, const std::string& standard, bool interstitial);
using ads::wrapperPage;

}  // namespace detail
}  // namespace ads
}  // namespace qvs
