// Read position of one playing instance of a clip: bytes of decoded PCM already
// read from the current part, and the part's index inside a composite clip.
#pragma once

#include <cstdint>

#include <lang/Object.h>

namespace audio {

class AudioClipCursor : public lang::Object {
public:
    AudioClipCursor() = default;

    void reset() {
        position = 0;
        part = 0;
    }

    uint32_t position = 0;
    uint32_t part = 0;
};

}  // namespace audio
