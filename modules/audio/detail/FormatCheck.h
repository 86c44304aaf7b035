// The output formats the device side accepts: 1 or 2 channels, 8 or 16 bits, and
// the usual sample rates from 8000 to 96000 Hz.
#pragma once

#include <audio/AudioFormat.h>

namespace audio {
namespace detail {

// Throws lang::Exception "Unsupported ... while creating <who>".
void checkDeviceFormat(const AudioFormat& format, const char* who);

}  // namespace detail
}  // namespace audio
