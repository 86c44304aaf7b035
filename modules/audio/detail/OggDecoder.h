// Ogg Vorbis decoding through vorbisfile, reading the io::InputStream through
// callbacks. Output is signed 16-bit little-endian.
#pragma once

#include <memory>

#include <audio/detail/Decoder.h>
#include <io/InputStream.h>

struct OggVorbis_File;

namespace audio {
namespace detail {

class OggDecoder : public Decoder {
public:
    // Throws io::IOException when the stream is not Ogg Vorbis. The stream must
    // outlive the decoder; the decoder never closes it.
    explicit OggDecoder(io::InputStream& in);
    ~OggDecoder() override;

    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    const DecodedFormat& format() const override { return format_; }
    int read(void* buffer, int offset, int size) override;

private:
    std::unique_ptr<OggVorbis_File> file_;
    DecodedFormat format_;
};

}  // namespace detail
}  // namespace audio
