// Several clips played one after the other through one cursor. The format is the
// first part's; the data size is the sum of the parts' sizes.
#pragma once

#include <vector>

#include <audio/AudioClip.h>

namespace audio {

class CompositeAudioClip : public AudioClip {
public:
    // Takes a reference to every part for the clip's lifetime.
    explicit CompositeAudioClip(const std::vector<lang::Ptr<AudioClip>>& parts);
    ~CompositeAudioClip() override;

    // Fills out from the cursor's part; at the end of a part that is not the last
    // one, returns the short count and moves the cursor to the next part's start.
    int read(void* out, int bytes, AudioClipCursor* cursor) override;
    // The first part's values (0 without parts).
    uint32_t getFormatTag() const override;
    uint32_t getChannels() const override;
    uint32_t getSamplesPerSecond() const override;
    uint32_t getAverageBytesPerSecond() const override;
    uint32_t getBlockAlign() const override;
    uint32_t getBitsPerSample() const override;
    // Sum of the parts; AudioReader::UNKNOWN_SIZE when a part's size is unknown or
    // the sum does not fit.
    uint32_t getDataSize() const override;
    bool isComposite() const override { return true; }

    const std::vector<lang::Ptr<AudioClip>>& getParts() const { return parts_; }

private:
    const AudioClip* first() const { return parts_.empty() ? nullptr : parts_.front().ptr(); }

    std::vector<lang::Ptr<AudioClip>> parts_;
};

}  // namespace audio
