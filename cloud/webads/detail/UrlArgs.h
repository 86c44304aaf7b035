// Reading the arguments of a page's "js-call:" command: the query after the
// first "?", split into key/value pairs, and percent-decoding of values.
#pragma once

#include <map>
#include <string>

namespace qvs {
namespace ads {
namespace detail {

// Pairs split at "&", then at the first "="; pieces without "=" are dropped, a
// key given twice keeps its last value, values stay as written.
std::map<std::string, std::string> parseArgsFromURL(const std::string& url);
// "%XX" escapes replaced by their byte ("+" stays). Empty when an escape is
// malformed or the result is not UTF-8: such a value is treated as absent.
std::string percentDecode(const std::string& text);
// The leading integer of text (blanks, a sign, digits; saturated), 0 without one.
int intValue(const std::string& text);
// The value of key in args, or "" when absent.
std::string argument(const std::map<std::string, std::string>& args, const std::string& key);

}  // namespace detail
}  // namespace ads
}  // namespace qvs
