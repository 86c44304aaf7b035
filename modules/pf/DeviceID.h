// The hashed device id: 40 upper-case hexadecimal digits of the SHA-1 of the
// network hardware address of "en0" or, where that is hidden or unreadable, of
// the vendor identifier cached in the keychain and the registry.
#pragma once

#include <memory>
#include <string>

#include <lang/Object.h>

namespace pf {

class DeviceID : public lang::Object {
public:
    DeviceID();
    ~DeviceID() override;

    // Never fails: with no identifier at all, the text "unavailable" is hashed.
    std::string getHashedDeviceID();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pf
