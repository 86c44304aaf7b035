// Compressed-sound decoders behind audio::AudioReader. Each opens in its
// constructor (throwing on failure), reports the decoded PCM layout and decodes
// from any byte offset of the decoded data.
#pragma once

#include <cstdint>

namespace audio {
namespace detail {

struct DecodedFormat {
    uint32_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t bitsPerSample = 0;
};

class Decoder {
public:
    virtual ~Decoder() = default;
    virtual const DecodedFormat& format() const = 0;
    // Same contract as audio::AudioReader::read.
    virtual int read(void* buffer, int offset, int size) = 0;
};

}  // namespace detail
}  // namespace audio
