// Raised when a login needs the player's account but no usable refresh token is
// stored: the caller must log in explicitly (or fall back to the device token).
#pragma once

#include <core/Exception.h>

namespace qvs {

class WexelLoginRequiredException : public Exception {
public:
    WexelLoginRequiredException();
    ~WexelLoginRequiredException() override;
};

}  // namespace qvs
