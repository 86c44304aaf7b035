// MP3 decoding through mpg123 in feed mode: the stream is read in 2048-byte
// pieces and fed to the decoder, so any io::InputStream works as the source.
#pragma once

#include <audio/detail/Decoder.h>
#include <io/InputStream.h>

struct mpg123_handle_struct;

namespace audio {
namespace detail {

class Mp3Decoder : public Decoder {
public:
    // Reads up to the first frame header; throws io::IOException on failure.
    // The stream must outlive the decoder.
    explicit Mp3Decoder(io::InputStream& in);
    ~Mp3Decoder() override;

    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    const DecodedFormat& format() const override { return format_; }
    int read(void* buffer, int offset, int size) override;

private:
    void seekToSample(long target);

    io::InputStream& in_;
    mpg123_handle_struct* handle_ = nullptr;
    DecodedFormat format_;
};

// Live MP3 decoders in the process (the library is initialised while any exists).
int liveMp3Decoders();

}  // namespace detail
}  // namespace audio
