// The device identity: its login is the level-1 login, run under the identity's
// state lock so two logins never overlap. An empty locale becomes the device's
// preferred language.
#pragma once

#include <string>

#include <core/FormData.h>
#include <identity/DeviceDefinition.h>
#include <identity/IdentityLevel1.h>

namespace qvs {

class WexelDeviceIdentity : public IdentityLevel1 {
public:
    WexelDeviceIdentity(const std::string& serverUrl, const std::string& appId, const std::string& version,
                        const std::string& clientSecret, const std::string& locale,
                        const std::string& distributionChannel, const std::string& definition,
                        const std::string& build);
    ~WexelDeviceIdentity() override;

    // Stores the answer's tokens; on failure throws qvs::Exception, tokens unchanged.
    void login() override;
    // After a refused token: clears it and logs in within one hold of the state
    // lock, so that no other thread reads the token missing in between (and sends
    // without one); the login holds that lock for its exchange anyway.
    bool loginAfterRefusal(bool tokenWasEmpty) override;

    // The access form of identity's device, freshly signed. Takes no identity lock.
    static FormData getSignedDeviceDefinition(const IdentityLevel1& identity);
    // The device facts of this moment with identity's parameters.
    static DeviceDefinition collectDefinition(const IdentityLevel1& identity);
};

}  // namespace qvs
