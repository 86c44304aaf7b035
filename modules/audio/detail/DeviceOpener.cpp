// The default device opener and the replaceable current one.
#include <audio/detail/DeviceOpener.h>

#include <atomic>

namespace audio {
namespace detail {

namespace {

class DefaultOpener : public DeviceOpener {
public:
    ALCdevice* openDevice() override { return alcOpenDevice(nullptr); }
    std::vector<ALCint> contextAttributes() override { return {}; }
};

DefaultOpener defaultOpener;
std::atomic<DeviceOpener*> current{nullptr};

}  // namespace

DeviceOpener* setDeviceOpener(DeviceOpener* opener) { return current.exchange(opener); }

DeviceOpener* deviceOpener() {
    DeviceOpener* opener = current.load();
    return opener ? opener : &defaultOpener;
}

}  // namespace detail
}  // namespace audio
