// The device-level identity: an identity with its session parameters. An empty
// distribution channel becomes the platform's default ("Apple").
#pragma once

#include <string>

#include <identity/IdentityBase.h>

namespace qvs {

class IdentityLevel1 : public IdentityBase {
public:
    IdentityLevel1(const std::string& serverUrl, const std::string& appId, const std::string& version,
                   const std::string& clientSecret, const std::string& distributionChannel);
    ~IdentityLevel1() override;

    const IdentitySessionParameters& getServerUrl() const override { return parameters_; }

protected:
    IdentitySessionParameters parameters_;
};

}  // namespace qvs
