// Sound input. No capture happens on this platform: the input checks its format
// and does nothing else.
#pragma once

#include <memory>

#include <audio/AudioFormat.h>
#include <lang/Object.h>

namespace audio {

class AudioInput : public lang::Object {
public:
    // Same formats as audio::AudioOutput; throws lang::Exception otherwise.
    explicit AudioInput(const AudioFormat& format);
    ~AudioInput() override;

    bool start() { return true; }
    void stop() {}
    const AudioFormat& getFormat() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace audio
