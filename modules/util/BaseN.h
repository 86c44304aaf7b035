// Generic encoder of byte strings as text in a power-of-two base (Base16, Base64),
// with "=" padding of short groups. Instances are immutable and shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace util {

class BaseN {
public:
    // alphabet holds digit k at position k; bitsPerChar is 4 or 6 and
    // charsPerGroup * bitsPerChar must be a multiple of 8 (at most 24 bits).
    BaseN(const char* alphabet, int bitsPerChar, int charsPerGroup);

    // Groups of charsPerGroup characters; a short last group is padded with "=".
    std::string encode(const uint8_t* data, size_t size) const;

    // Skips line feed, carriage return and space; "=" ends the current group. A
    // group's complete bytes are kept, leftover bits of a short group dropped.
    // Throws lang::Exception on a character outside the alphabet.
    std::string decode(const char* text, size_t size) const;

private:
    void flushGroup(std::string& out, uint32_t value, int digits) const;

    std::string alphabet_;
    int32_t reverse_[256];  // digit value of a character, -1 outside the alphabet
    int bitsPerChar_;
    int charsPerGroup_;
    int bytesPerGroup_;
};

}  // namespace util
