// How a new audio output opens its OpenAL device: by default the system's default
// device with a context without attributes. Tests install an opener for a loopback
// device, which renders the mix into memory and needs its render format as context
// attributes.
#pragma once

#include <AL/alc.h>

#include <vector>

namespace audio {
namespace detail {

class DeviceOpener {
public:
    virtual ~DeviceOpener() = default;
    // Null when no device can be opened.
    virtual ALCdevice* openDevice() = 0;
    // Zero-terminated attribute list for alcCreateContext; empty for none.
    virtual std::vector<ALCint> contextAttributes() = 0;
};

// Installs the opener used by outputs constructed from now on (null restores the
// default) and returns the previous one. Not owned.
DeviceOpener* setDeviceOpener(DeviceOpener* opener);
DeviceOpener* deviceOpener();

}  // namespace detail
}  // namespace audio
