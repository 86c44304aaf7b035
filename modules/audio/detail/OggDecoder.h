// Ogg Vorbis decoding through vorbisfile, reading the io::InputStream through
// callbacks. Output is signed 16-bit little-endian.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // ov_read into room bytes (at least one frame), past holes; 0 at the end.
    long decode(char* out, int room);
    // The next whole frame into frame_; false at the end.
    bool decodeFrame();

    std::unique_ptr<OggVorbis_File> file_;
    std::string name_;  // of the stream, for messages
    DecodedFormat format_;
    // Byte offset of the decoded data that the next read continues from.
    int64_t position_ = 0;
    // One decoded frame, of which the bytes from frameUsed_ on are still to be
    // handed out: reads need not end on a frame boundary.
    std::vector<char> frame_;
    size_t frameUsed_ = 0;
};

}  // namespace detail
}  // namespace audio
