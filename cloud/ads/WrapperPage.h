// The small page that carries inline ad markup (rich-media pages, image ads and
// video end cards written in MRAID): a viewport for the device's width and no
// margins. Stateless.
#pragma once

#include <string>

namespace qvs {
namespace ads {

// fill: the body is centred in a table that takes the whole page.
std::string wrapperPage(const std::string& body, bool fill);

}  // namespace ads
}  // namespace qvs
