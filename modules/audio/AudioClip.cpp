// Stream-backed and memory-backed clips; every read goes through the reader at the
// cursor's position.
#include <audio/AudioClip.h>

#include <io/ByteArrayInputStream.h>

namespace audio {

// Pairs a stream with a reader and forwards reads and format queries to it. The playback position
// lives in the caller's cursor, so the clip itself keeps none. A clip built without a reader
// counts as composite, reads nothing and answers 0 to the format queries.
AudioClip::AudioClip() = default;

AudioClip::AudioClip(const lang::Ptr<io::InputStream>& stream, int fileFormat)
    : stream_(stream), reader_(new AudioReader(stream, fileFormat)) {}

AudioClip::AudioClip(const void* data, int size, const AudioFormat* format)
    : stream_(new io::ByteArrayInputStream(data, size > 0 ? static_cast<size_t>(size) : 0)),
      reader_(new AudioReader(stream_, format)) {}

AudioClip::~AudioClip() = default;

int AudioClip::read(void* out, int bytes, AudioClipCursor* cursor) {
    if (!reader_ || !cursor) return 0;
    int n = reader_->read(out, static_cast<int>(cursor->position), bytes);
    // Advances by what was delivered, not by what was asked: 300 of 1024 bytes from position 4096
    // leave 4396. A negative result leaves the cursor alone and is returned as 0.
    if (n > 0) cursor->position += static_cast<uint32_t>(n);
    return n > 0 ? n : 0;
}

uint32_t AudioClip::getFormatTag() const { return reader_ ? reader_->getFormatTag() : 0; }
uint32_t AudioClip::getChannels() const { return reader_ ? reader_->getChannels() : 0; }
uint32_t AudioClip::getSamplesPerSecond() const { return reader_ ? reader_->getSamplesPerSecond() : 0; }
uint32_t AudioClip::getAverageBytesPerSecond() const {
    return reader_ ? reader_->getAverageBytesPerSecond() : 0;
}
uint32_t AudioClip::getBlockAlign() const { return reader_ ? reader_->getBlockAlign() : 0; }
uint32_t AudioClip::getBitsPerSample() const { return reader_ ? reader_->getBitsPerSample() : 0; }
uint32_t AudioClip::getDataSize() const { return reader_ ? reader_->getDataSize() : 0; }
bool AudioClip::isComposite() const { return !reader_; }

}  // namespace audio
