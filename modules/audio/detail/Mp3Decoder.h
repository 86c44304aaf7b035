// MP3 decoding through mpg123 in feed mode: the stream is read in 2048-byte
// pieces and fed to the decoder, so any seekable io::InputStream works as the
// source. Reads elsewhere than where the last one ended decode their way to the
// byte asked for, so every read gives the bytes a straight read gives there.
#pragma once

#include <cstddef>
#include <cstdint>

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
    // A new feed from the stream's position at construction; false when the stream
    // cannot go back there (reads then return 0).
    bool restart();
    // Up to want bytes of decoded data, feeding the stream as needed; fewer only
    // when the data ends.
    size_t decode(unsigned char* out, size_t want);

    io::InputStream& in_;
    const size_t start_;
    mpg123_handle_struct* handle_ = nullptr;
    DecodedFormat format_;
    // Bytes of decoded data handed out since the feed began, and whether it ended.
    int64_t decoded_ = 0;
    bool ended_ = false;
    // The last answer of the decoder: NEED_MORE asks for input first.
    int lastResult_;
};

// Live MP3 decoders in the process (the library is initialised while any exists).
int liveMp3Decoders();

}  // namespace detail
}  // namespace audio
