// Decodes one encoded sound (RIFF/WAVE PCM, MP3, Ogg Vorbis or raw PCM) into
// interleaved little-endian PCM, on demand and from any byte offset of the decoded
// data. Not synchronised: one thread reads a reader at a time.
#pragma once

#include <cstdint>
#include <memory>

#include <audio/AudioFormat.h>
#include <io/InputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio {

namespace detail {
class Decoder;
}

class AudioReader : public lang::Object {
public:
    // dataSize of a sound whose decoded length is not known in advance.
    static constexpr uint32_t UNKNOWN_SIZE = 0xFFFFFFFFu;

    // File format values (io::FileFormat) that select a decoder.
    static constexpr int FORMAT_UNKNOWN = 0;
    static constexpr int FORMAT_WAV = 12;
    static constexpr int FORMAT_MP3 = 13;
    static constexpr int FORMAT_OGG = 19;

    // Opens the decoder chosen by fileFormat; throws io::IOException or
    // lang::Exception for unsupported or malformed data.
    AudioReader(const lang::Ptr<io::InputStream>& stream, int fileFormat);
    // Raw PCM in the given format (null: 2 channels, 16 bits, 44100 Hz), from the
    // stream's current position to its end.
    AudioReader(const lang::Ptr<io::InputStream>& stream, const AudioFormat* format);
    ~AudioReader() override;

    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // Writes up to size bytes of decoded PCM starting at byte offset of the decoded
    // data; returns the count, below size when the data ended.
    int read(void* buffer, int offset, int size);

    uint32_t getFormatTag() const { return formatTag_; }
    uint32_t getChannels() const { return channels_; }
    uint32_t getSamplesPerSecond() const { return samplesPerSecond_; }
    uint32_t getAverageBytesPerSecond() const { return averageBytesPerSecond_; }
    uint32_t getBlockAlign() const { return blockAlign_; }
    uint32_t getBitsPerSample() const { return bitsPerSample_; }
    uint32_t getDataSize() const { return dataSize_; }
    // Byte offset of the first PCM byte in the stream (WAV and raw PCM).
    uint32_t getDataStart() const { return dataStart_; }
    int getFileFormat() const { return fileFormat_; }

private:
    // Interleaved PCM of this layout (format tag 1, block align and byte rate derived).
    void setPcmLayout(uint32_t channels, uint32_t bitsPerSample, uint32_t samplesPerSecond);
    void openRaw(const AudioFormat& format);
    void openWave();
    // Takes the decoder of a compressed sound, whose decoded length is unknown.
    void openDecoder(detail::Decoder* decoder);
    int readWave(void* buffer, int offset, int size);

    lang::Ptr<io::InputStream> stream_;
    int fileFormat_ = FORMAT_UNKNOWN;
    uint32_t formatTag_ = 0;
    uint32_t channels_ = 2;
    uint32_t samplesPerSecond_ = 44100;
    uint32_t averageBytesPerSecond_ = 176400;
    uint32_t blockAlign_ = 4;
    uint32_t bitsPerSample_ = 16;
    uint32_t dataSize_ = 0;
    uint32_t dataStart_ = 0;
    // MP3 or Ogg decoder state; null for WAV and raw PCM.
    std::unique_ptr<detail::Decoder> decoder_;
};

}  // namespace audio
