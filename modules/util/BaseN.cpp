// Group-wise encoding and decoding for util::BaseN.
#include <util/BaseN.h>

#include <algorithm>

#include <lang/Exception.h>

namespace util {

// Converts between bytes and text in groups, each collected in a 32-bit value and then cut into
// pieces of the other size. The constructor derives the bytes per group, 3 for 6 bits and 4
// characters, and a reverse table in which -1 marks characters outside the alphabet. Decoding
// looks digits up there and empties each group through flushGroup.
BaseN::BaseN(const char* alphabet, int bitsPerChar, int charsPerGroup)
    : alphabet_(alphabet),
      bitsPerChar_(bitsPerChar),
      charsPerGroup_(charsPerGroup),
      bytesPerGroup_(bitsPerChar * charsPerGroup / 8) {
    for (int32_t& r : reverse_) r = -1;
    for (size_t k = 0; k < alphabet_.size(); ++k) {
        reverse_[static_cast<unsigned char>(alphabet_[k])] = static_cast<int32_t>(k);
    }
}

std::string BaseN::encode(const uint8_t* data, size_t size) const {
    std::string out;
    out.reserve((size + bytesPerGroup_ - 1) / bytesPerGroup_ * charsPerGroup_);
    const uint32_t mask = (1u << bitsPerChar_) - 1;
    for (size_t at = 0; at < size; at += bytesPerGroup_) {
        const size_t count = std::min<size_t>(bytesPerGroup_, size - at);
        uint32_t value = 0;
        for (size_t k = 0; k < count; ++k) value = value << 8 | data[at + k];
        int bits = static_cast<int>(count) * 8;
        // Zero bits fill the last character of a short group. With 6 bits per character, one byte
        // has 8 bits and gets 4 more, making two characters, and "=" fills the other two places.
        const int pad = (bitsPerChar_ - bits % bitsPerChar_) % bitsPerChar_;
        value <<= pad;
        bits += pad;
        int chars = 0;
        for (int shift = bits - bitsPerChar_; shift >= 0; shift -= bitsPerChar_, ++chars) {
            out += alphabet_[(value >> shift) & mask];
        }
        out.append(charsPerGroup_ - chars, '=');
    }
    return out;
}

// Drops the low bits that do not make a whole byte: two 6-bit digits hold 12 bits, so 4 go and one
// byte is written. With no digits it writes nothing, which makes repeated "=" harmless.
void BaseN::flushGroup(std::string& out, uint32_t value, int digits) const {
    const int bits = digits * bitsPerChar_;
    const int bytes = bits / 8;
    value >>= bits % 8;
    for (int k = bytes - 1; k >= 0; --k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

std::string BaseN::decode(const char* text, size_t size) const {
    std::string out;
    out.reserve(size / charsPerGroup_ * bytesPerGroup_ + bytesPerGroup_);
    uint32_t value = 0;
    int digits = 0;
    for (size_t at = 0; at < size; ++at) {
        // A plain char may be negative, which would index before the start of the table.
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '\n' || c == '\r' || c == ' ') continue;
        if (c == '=') {
            flushGroup(out, value, digits);
            value = 0;
            digits = 0;
            continue;
        }
        const int32_t digit = reverse_[c];
        if (digit < 0) {
            throw lang::Exception(
                lang::Format("BaseN::decode: Bad character in input: {0}", int(c)));
        }
        value = value << bitsPerChar_ | static_cast<uint32_t>(digit);
        if (++digits == charsPerGroup_) {
            flushGroup(out, value, digits);
            value = 0;
            digits = 0;
        }
    }
    // Writes a last group that ended without "="; after a complete group there is nothing left.
    flushGroup(out, value, digits);
    return out;
}

}  // namespace util
