// RIFF/WAVE walk over an input stream. Chunks are word aligned: a chunk of odd
// size is followed by one pad byte, which the walk skips.
#include <audio/detail/RiffWave.h>

#include <algorithm>
#include <cstring>

#include <audio/detail/StreamRead.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace audio {
namespace detail {

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// Bytes of a fmt chunk that are decoded; a longer chunk's tail is skipped.
constexpr uint32_t FORMAT_BUFFER = 128;
constexpr uint32_t FORMAT_FIELDS = 16;

void skipPad(io::InputStream& in, uint32_t chunkSize) {
    if ((chunkSize & 1u) != 0 && in.available() > 0) in.skip(1);
}

void readFormat(io::InputStream& in, uint32_t size, WaveInfo& info) {
    if (size < FORMAT_FIELDS)
        throw lang::Exception(lang::Format("Malformed fmt chunk of {0} bytes in wav file", size));
    uint8_t buf[FORMAT_BUFFER] = {};
    uint32_t take = std::min(size, FORMAT_BUFFER);
    in.read(buf, take);
    if (size > take) in.skip(size - take);
    info.formatTag = le16(buf);
    info.channels = le16(buf + 2);
    info.samplesPerSecond = le32(buf + 4);
    info.averageBytesPerSecond = le32(buf + 8);
    info.blockAlign = le16(buf + 12);
    info.bitsPerSample = le16(buf + 14);
    if (info.formatTag != 1)
        throw lang::Exception(
            lang::Format("WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x{0,x}", info.formatTag));
    info.formatSeen = true;
}

}  // namespace

WaveInfo walkRiffWave(io::InputStream& in) {
    WaveInfo info;
    const size_t start = in.available();
    uint8_t header[12];
    readExactly(in, header, sizeof header);
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        throw lang::Exception("Only RIFF/WAVE sounds are currently supported");
    // Every pass consumes at least the 8-byte chunk header, so the walk ends.
    while (in.available() > 0) {
        uint8_t chunk[8];
        readExactly(in, chunk, sizeof chunk);
        const uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            readFormat(in, size, info);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!info.formatSeen)
                throw lang::Exception("Missing fmt chunk before data chunk in wav file");
            // A truncated file (or one written while streaming, with the size left
            // at 0xFFFFFFFF) claims more than it holds; callers size buffers by this.
            info.dataSize = static_cast<uint32_t>(std::min<size_t>(size, in.available()));
            info.dataStart = static_cast<uint32_t>(start - in.available());
            return info;
        } else {
            in.skip(size);
        }
        skipPad(in, size);
    }
    return info;
}

}  // namespace detail
}  // namespace audio
