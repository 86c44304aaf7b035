// Base64 text of byte strings in the URL-safe alphabet ("-" and "_" for 62 and 63)
// with "=" padding to a multiple of four characters and no line breaks.
#pragma once

#include <string>

namespace util {

class Base64 {
public:
    static std::string encode(const std::string& bytes);
};

}  // namespace util
