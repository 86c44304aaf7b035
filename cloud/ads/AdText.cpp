/*
 * Parses numbers strictly, tests prefixes and URL schemes, and turns screen density into a scale.
 */
#include <ads/AdText.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <core/Application.h>

namespace qvs {
namespace ads {

int toInt(const std::string& text) {
    if (text.empty()) return 0;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would spoil a good
    // number.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // For "12x" the end stops at the x, so the result is 0, not 12.
    if (errno == ERANGE || end != begin + text.size()) return 0;
    if (value < INT_MIN || value > INT_MAX) return 0;
    return static_cast<int>(value);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isWebUrl(const std::string& url) {
    const size_t colon = url.find(':');
    // The colon must follow four or five letters; a missing one gives npos and fails too.
    if (colon != 4 && colon != 5) return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

float getDensityScale() { return static_cast<float>(Application::getScreenDpi()) * 0.00625f; }

}  // namespace ads
}  // namespace qvs
