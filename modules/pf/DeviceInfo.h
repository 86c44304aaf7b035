// What the device says about itself: operating system, hardware model,
// manufacturer and screen density.
#pragma once

#include <memory>
#include <string>

#include <lang/Object.h>

namespace pf {

class DeviceInfo : public lang::Object {
public:
    DeviceInfo();
    ~DeviceInfo() override;

    std::string getOSName();
    // The current device profile's system version ("9.0"). Main thread.
    std::string getOSVersion();
    // The machine's hardware name (uname); "" when it cannot be read.
    std::string getDeviceModel();
    std::string getManufacturer();
    // The screen scale times 160, truncated: 160, 320, 480. Main thread.
    int getScreenDPI();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pf
