// Format checks shared by audio::AudioOutput and audio::AudioInput.
#include <audio/detail/FormatCheck.h>

#include <string>

#include <lang/Exception.h>

namespace audio {
namespace detail {

namespace {

// Refuses unsupported device formats by throwing. Channels are tested first, then bits, then the
// rate, so 3 channels at 24 bits is reported only as a channel count problem.
const int RATES[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};

[[noreturn]] void refuse(const char* what, const char* who) {
    std::string text = std::string("Unsupported ") + what + " while creating " + who;
    throw lang::Exception(text.c_str());
}

}  // namespace

void checkDeviceFormat(const AudioFormat& format, const char* who) {
    if (format.channels != 1 && format.channels != 2) refuse("count of channels", who);
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) refuse("bits per sample", who);
    // The rate must match an entry exactly: 44100 returns here, 44000 falls through to the
    // refusal.
    for (int rate : RATES)
        if (format.samplesPerSecond == rate) return;
    refuse("samples per second", who);
}

}  // namespace detail
}  // namespace audio
