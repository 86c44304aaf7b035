// Percent-decoding of URL texts into UTF-8, refusing what does not decode.
#pragma once

#include <optional>
#include <string>

namespace util {

inline bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(const std::string& bytes);
// "%XX" escapes replaced by their byte; nothing for a "%" not followed by two
// hexadecimal digits or a result that is not UTF-8. "+" stays "+".
std::optional<std::string> percentDecodeUtf8(const std::string& text);

}  // namespace util
