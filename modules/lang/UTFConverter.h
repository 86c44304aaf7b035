// Stateless converter between code points and the bytes of eight character
// encodings: single byte, UTF-8, and UTF-16 / UTF-32 in either byte order.
#pragma once

#include <cstddef>
#include <cstdint>

#include <lang/Object.h>

namespace lang {

// Decodes one code point from bytes and encodes one code point into bytes.
class Converter : public Object {
public:
    ~Converter() override = default;

    // Reads one code point from [begin, end). consumed receives the bytes to step
    // over (also on failure: 0 when the input is too short to tell, else the bytes
    // of the bad unit).
    virtual bool decode(const uint8_t* begin, const uint8_t* end, size_t* consumed,
                        uint32_t* codepoint) const = 0;
    // Writes one code point into [begin, end); written is 0 when it is refused or
    // does not fit.
    virtual bool encode(uint8_t* begin, uint8_t* end, size_t* written,
                        uint32_t codepoint) const = 0;
};

class UTFConverter : public Converter {
public:
    enum Encoding {
        SINGLE_BYTE = 1,  // 0..255 on decoding, below 128 on encoding
        UTF8 = 2,
        UTF16 = 3,  // host order, kept as UTF16LE
        UTF16BE = 4,
        UTF16LE = 5,
        UTF32 = 6,  // host order, kept as UTF32LE
        UTF32BE = 7,
        UTF32LE = 8,
    };

    explicit UTFConverter(int encoding);
    ~UTFConverter() override;

    // Both return false, leaving consumed / written untouched, for an encoding
    // outside 1..8.
    bool decode(const uint8_t* begin, const uint8_t* end, size_t* consumed,
                uint32_t* codepoint) const override;
    bool encode(uint8_t* begin, uint8_t* end, size_t* written,
                uint32_t codepoint) const override;

    int encoding() const { return encoding_; }

private:
    int encoding_;
};

}  // namespace lang
