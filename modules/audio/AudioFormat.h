// Layout of interleaved little-endian PCM: channel count, bits per sample and
// sample frames per second.
#pragma once

namespace audio {

struct AudioFormat {
    int channels = 2;
    int bitsPerSample = 16;
    int samplesPerSecond = 44100;

    AudioFormat() = default;
    AudioFormat(int channels_, int bitsPerSample_, int samplesPerSecond_)
        : channels(channels_), bitsPerSample(bitsPerSample_), samplesPerSecond(samplesPerSecond_) {}

    // Bytes of one sample frame (all channels); 0 for a format below 8 bits.
    int frameBytes() const { return bitsPerSample / 8 * channels; }

    bool operator==(const AudioFormat& o) const {
        return channels == o.channels && bitsPerSample == o.bitsPerSample &&
               samplesPerSecond == o.samplesPerSecond;
    }
    bool operator!=(const AudioFormat& o) const { return !(*this == o); }
};

}  // namespace audio
