// Upper-case hexadecimal text of byte strings ("0123456789ABCDEF", high nibble
// first), both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace util {

class Base16 {
public:
    static std::string encode(const uint8_t* data, size_t size);
    static std::string encode(const std::string& bytes);

    // Line feed, carriage return and space are skipped, "=" ends a digit pair and a
    // lone trailing digit is dropped. Lower-case digits are not accepted: throws
    // lang::Exception "BaseN::decode: Bad character in input: {0}" with the code.
    static std::string decode(const char* text, size_t size);
    static std::string decode(const std::string& text);
};

}  // namespace util
