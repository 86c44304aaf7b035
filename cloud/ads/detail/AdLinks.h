// Readers of the links an ad carries, kept apart from the manager so that the
// fuzz target drives them directly: other parties' tracking addresses and the
// in-game action links. Neither reads past its text.
#pragma once

#include <string>
#include <vector>

namespace qvs {
namespace ads {
namespace detail {

// The prefix of in-game action links.
extern const char* const ACTION_SCHEME;

// Appends the strings of the object's "impression" array to impression, then
// those of "click" to click. Throws util::JSON::JSONException for text that is
// not JSON, not an object, a member that is not an array or an element that is
// not a string; what was appended before the fault stays.
void readTrackingLinks(const std::string& text, std::vector<std::string>& impression,
                       std::vector<std::string>& click);

// For a link beginning with ACTION_SCHEME: true, with the text after the prefix
// split at its first ";" (no ";": all of it is the action, the fallback empty).
// Any other link: false, both left empty.
bool splitActionLink(const std::string& url, std::string& action, std::string& fallback);

}  // namespace detail
}  // namespace ads
}  // namespace qvs
