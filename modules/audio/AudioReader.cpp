// Opening of the sound decoders by file format, and the PCM reads of WAV and raw
// sounds (a seek into the data and one stream read).
#include <audio/AudioReader.h>

#include <algorithm>
#include <cstdio>

#include <audio/detail/Decoder.h>
#include <audio/detail/Mp3Decoder.h>
#include <audio/detail/OggDecoder.h>
#include <audio/detail/RiffWave.h>
#include <io/FileFormat.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace audio {

// Opens a sound by one of two routes and then serves reads by byte offset of the decoded data. The
// constructors fill in the PCM layout and data size, either from a decoder or from a WAV header or
// given raw format. Afterwards the presence of decoder_ alone decides the route of a read: through
// the decoder, or by seeking in the stream. The assertion keeps the constants in step with
// io::FileFormat, since callers pass those values as plain integers.
static_assert(AudioReader::FORMAT_UNKNOWN == io::FILEFORMAT_UNKNOWN && AudioReader::FORMAT_WAV == io::FILEFORMAT_WAV &&
                  AudioReader::FORMAT_MP3 == io::FILEFORMAT_MP3 && AudioReader::FORMAT_OGG == io::FILEFORMAT_OGG,
              "decoder selection follows io::FileFormat");

namespace {

void requireStream(const lang::Ptr<io::InputStream>& stream) {
    if (!stream) throw lang::Exception("AudioReader needs a stream");
}

}  // namespace

AudioReader::AudioReader(const lang::Ptr<io::InputStream>& stream, int fileFormat)
    : stream_(stream), fileFormat_(fileFormat) {
    // Must come before the switch, as its branches dereference the stream.
    requireStream(stream);
    switch (fileFormat) {
        case FORMAT_UNKNOWN: openRaw(AudioFormat()); break;
        case FORMAT_WAV: openWave(); break;
        case FORMAT_MP3: openDecoder(new detail::Mp3Decoder(*stream_)); break;
        case FORMAT_OGG: openDecoder(new detail::OggDecoder(*stream_)); break;
        default:
            throw io::IOException(
                lang::Format("Unsupported audio file format while reading {0}", stream->name()));
    }
}

AudioReader::AudioReader(const lang::Ptr<io::InputStream>& stream, const AudioFormat* format)
    : stream_(stream) {
    requireStream(stream);
    openRaw(format ? *format : AudioFormat());
}

// The decoder refers to the stream, so it goes first.
AudioReader::~AudioReader() { decoder_.reset(); }

void AudioReader::setPcmLayout(uint32_t channels, uint32_t bitsPerSample, uint32_t samplesPerSecond) {
    formatTag_ = 1;
    channels_ = channels;
    bitsPerSample_ = bitsPerSample;
    samplesPerSecond_ = samplesPerSecond;
    // For 2 channels of 16 bits this gives 2 * 16 / 8 = 4 bytes per frame, and at 44100 Hz a byte
    // rate of 176400.
    blockAlign_ = channels_ * bitsPerSample_ / 8;
    averageBytesPerSecond_ = samplesPerSecond_ * blockAlign_;
}

void AudioReader::openRaw(const AudioFormat& format) {
    setPcmLayout(static_cast<uint32_t>(format.channels), static_cast<uint32_t>(format.bitsPerSample),
                 static_cast<uint32_t>(format.samplesPerSecond));
    // Capped one below UNKNOWN_SIZE so that a huge stream is not taken for one of unknown length.
    dataSize_ = static_cast<uint32_t>(std::min<size_t>(stream_->available(), UNKNOWN_SIZE - 1));
    dataStart_ = 0;
    // Raw data is reported as WAV from here on, even when opened as FORMAT_UNKNOWN; both are read
    // by readWave.
    fileFormat_ = FORMAT_WAV;
}

void AudioReader::openWave() {
    detail::WaveInfo info = detail::walkRiffWave(*stream_);
    // Without a format chunk the layout keeps the member defaults, and the format tag stays 0.
    if (info.formatSeen) {
        formatTag_ = info.formatTag;
        channels_ = info.channels;
        samplesPerSecond_ = info.samplesPerSecond;
        averageBytesPerSecond_ = info.averageBytesPerSecond;
        blockAlign_ = info.blockAlign;
        bitsPerSample_ = info.bitsPerSample;
    }
    dataSize_ = info.dataSize;
    dataStart_ = info.dataStart;
}

void AudioReader::openDecoder(detail::Decoder* decoder) {
    // Ownership is taken first, so the decoder is freed if a later step throws.
    decoder_.reset(decoder);
    const detail::DecodedFormat& f = decoder_->format();
    setPcmLayout(f.channels, f.bitsPerSample, f.samplesPerSecond);
    dataSize_ = UNKNOWN_SIZE;
}

int AudioReader::read(void* buffer, int offset, int size) {
    if (decoder_) return decoder_->read(buffer, offset, size);
    return readWave(buffer, offset, size);
}

int AudioReader::readWave(void* buffer, int offset, int size) {
    // The sign test comes first because a negative offset would turn into a large value in the
    // unsigned comparison.
    if (offset < 0 || size <= 0 || static_cast<uint32_t>(offset) >= dataSize_) return 0;
    const uint32_t left = dataSize_ - static_cast<uint32_t>(offset);
    // With 1000 bytes of data, offset 900 and size 400, left is 100 and only 100 bytes are
    // requested.
    const size_t want = std::min<size_t>(static_cast<size_t>(size), left);
    // Seeking on every call makes reads independent of where the last one ended. A failed seek
    // returns 0, just like the end of the data.
    if (!stream_->seek(static_cast<long>(dataStart_) + offset, SEEK_SET)) return 0;
    return static_cast<int>(stream_->read(buffer, want));
}

}  // namespace audio
