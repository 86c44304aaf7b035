// Sequential reading across the parts of a composite clip.
#include <audio/CompositeAudioClip.h>

#include <cstdint>

namespace audio {

// Presents a list of clips as one stream. The caller's cursor holds all reading progress, so a
// read goes to the cursor's current part and one call never crosses into the next. Format queries
// ask the first part only.
CompositeAudioClip::CompositeAudioClip(const std::vector<lang::Ptr<AudioClip>>& parts) : parts_(parts) {}

CompositeAudioClip::~CompositeAudioClip() = default;

int CompositeAudioClip::read(void* out, int bytes, AudioClipCursor* cursor) {
    if (!cursor || bytes <= 0 || cursor->part >= parts_.size()) return 0;
    auto* dst = static_cast<uint8_t*>(out);
    int done = 0;
    while (done < bytes) {
        AudioClip* part = parts_[cursor->part].ptr();
        int n = part ? part->read(dst + done, bytes - done, cursor) : 0;
        // A null part counts as ended. If a part ran out exactly where the previous call stopped,
        // this returns 0 while moving to the next part, so 0 alone does not mean the clip is over.
        if (n == 0) {
            if (cursor->part + 1 < parts_.size()) {
                cursor->position = 0;
                ++cursor->part;
            }
            return done;
        }
        done += n;
    }
    return bytes;
}

uint32_t CompositeAudioClip::getFormatTag() const { return first() ? first()->getFormatTag() : 0; }
uint32_t CompositeAudioClip::getChannels() const { return first() ? first()->getChannels() : 0; }
uint32_t CompositeAudioClip::getSamplesPerSecond() const {
    return first() ? first()->getSamplesPerSecond() : 0;
}
uint32_t CompositeAudioClip::getAverageBytesPerSecond() const {
    return first() ? first()->getAverageBytesPerSecond() : 0;
}
uint32_t CompositeAudioClip::getBlockAlign() const { return first() ? first()->getBlockAlign() : 0; }
uint32_t CompositeAudioClip::getBitsPerSample() const { return first() ? first()->getBitsPerSample() : 0; }

uint32_t CompositeAudioClip::getDataSize() const {
    // Summed in 64 bits: two parts of 3000000000 bytes would wrap to 1705032704 in 32.
    uint64_t sum = 0;
    for (const auto& part : parts_) {
        uint32_t size = part ? part->getDataSize() : 0;
        if (size == AudioReader::UNKNOWN_SIZE) return AudioReader::UNKNOWN_SIZE;
        sum += size;
    }
    return sum >= AudioReader::UNKNOWN_SIZE ? AudioReader::UNKNOWN_SIZE : static_cast<uint32_t>(sum);
}

}  // namespace audio
