// The small text and density routines that the ad manager and the views share.
// Stateless; any thread except getDensityScale (main thread: it reads the device).
#pragma once

#include <string>

namespace qvs {
namespace ads {

// The whole text as a base-10 number within the 32-bit range; otherwise 0.
int toInt(const std::string& text);
// True when text begins with prefix byte for byte (always for an empty prefix).
bool startsWith(const std::string& text, const std::string& prefix);
// True when url's scheme is http or https (in any case): the only media addresses
// an ad answer may give, so that an ad never loads, or learns of, a local file.
bool isWebUrl(const std::string& url);
// The screen's dots per inch over 160: 1.0 on a 160-dpi screen, 2.0 on 320.
float getDensityScale();

}  // namespace ads
}  // namespace qvs
