// A playable sound: a stream and the reader that decodes it. Every playing
// instance reads the clip through its own audio::AudioClipCursor, so one clip can
// sound several times at once. Clips take no locks: once handed to the mixer a
// clip is read only by the output's feeding thread.
#pragma once

#include <cstdint>

#include <audio/AudioClipCursor.h>
#include <audio/AudioFormat.h>
#include <audio/AudioReader.h>
#include <io/InputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio {

class AudioClip : public lang::Object {
public:
    // A clip decoded while it plays; fileFormat is an io::FileFormat value. The
    // reader's exceptions pass to the caller.
    AudioClip(const lang::Ptr<io::InputStream>& stream, int fileFormat);
    // A clip over a copy of size bytes of raw PCM in the given format.
    AudioClip(const void* data, int size, const AudioFormat* format);
    ~AudioClip() override;

    // Reads up to bytes of PCM at the cursor and advances it; returns the count
    // (0 at the end of the clip).
    virtual int read(void* out, int bytes, AudioClipCursor* cursor);
    virtual uint32_t getFormatTag() const;
    virtual uint32_t getChannels() const;
    virtual uint32_t getSamplesPerSecond() const;
    virtual uint32_t getAverageBytesPerSecond() const;
    virtual uint32_t getBlockAlign() const;
    virtual uint32_t getBitsPerSample() const;
    // Bytes of decoded PCM; AudioReader::UNKNOWN_SIZE when not known in advance.
    virtual uint32_t getDataSize() const;
    virtual bool isComposite() const;

    AudioReader* getReader() const { return reader_.ptr(); }

protected:
    // A clip without stream and reader (composite clips).
    AudioClip();

private:
    lang::Ptr<io::InputStream> stream_;
    lang::Ptr<AudioReader> reader_;
};

}  // namespace audio
