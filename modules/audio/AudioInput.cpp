// The format-checking sound input.
#include <audio/AudioInput.h>

#include <audio/detail/FormatCheck.h>

namespace audio {

// Checks the format before storing it, so a rejected one throws out of the constructor and
// getFormat always finds impl_ filled.
struct AudioInput::Impl {
    AudioFormat format;
};

AudioInput::AudioInput(const AudioFormat& format) {
    detail::checkDeviceFormat(format, "AudioInput");
    impl_.reset(new Impl{format});
}

AudioInput::~AudioInput() = default;

const AudioFormat& AudioInput::getFormat() const { return impl_->format; }

}  // namespace audio
