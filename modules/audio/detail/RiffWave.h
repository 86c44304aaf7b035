// The RIFF/WAVE chunk walk: finds the PCM format and the data chunk of a WAV
// stream, leaving the stream just past the data chunk's header.
#pragma once

#include <cstdint>

#include <io/InputStream.h>

namespace audio {
namespace detail {

struct WaveInfo {
    bool formatSeen = false;
    uint32_t formatTag = 0;
    uint32_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t averageBytesPerSecond = 0;
    uint32_t blockAlign = 0;
    uint32_t bitsPerSample = 0;
    uint32_t dataSize = 0;   // the data chunk's size, at most the bytes left in the stream; 0 without one
    uint32_t dataStart = 0;  // offset of the first sample from the walk's start
};

// Throws lang::Exception for a stream that is not RIFF/WAVE PCM or whose data
// chunk precedes its fmt chunk, io::IOException for a truncated header.
WaveInfo walkRiffWave(io::InputStream& in);

}  // namespace detail
}  // namespace audio
