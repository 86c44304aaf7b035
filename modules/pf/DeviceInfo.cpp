// Device information from the device profile and uname.
#include <pf/DeviceInfo.h>

#include <device/DeviceProfile.h>

#include <sys/utsname.h>

namespace pf {

// Answers each question from the system or with a fixed text at the time of the call, so Impl has
// nothing to hold.
struct DeviceInfo::Impl {};

DeviceInfo::DeviceInfo() : impl_(new Impl) {}
DeviceInfo::~DeviceInfo() = default;

std::string DeviceInfo::getOSName() { return "iOS"; }

std::string DeviceInfo::getOSVersion() { return platform::currentDevice().systemVersion; }

std::string DeviceInfo::getDeviceModel() {
    utsname u;
    if (uname(&u) != 0) return "";
    return std::string(u.machine);
}

std::string DeviceInfo::getManufacturer() { return "Apple"; }

// A scale of 2.0 gives 2.0 * 160.0 = 320; the cast drops any fraction.
int DeviceInfo::getScreenDPI() { return static_cast<int>(platform::currentDevice().scale * 160.0); }

}  // namespace pf
