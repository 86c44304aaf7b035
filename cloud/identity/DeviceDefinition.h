// What the device login says about the installation, and the access form built
// from it (clientSecret only signs; it is never sent).
#pragma once

#include <string>

#include <core/FormData.h>

namespace qvs {

struct DeviceDefinition {
    std::string serverUrl;
    std::string clientId;
    std::string clientVersion;
    std::string persistentGuid;
    std::string installationId;
    std::string deviceType;
    std::string os;
    std::string osVersion;
    std::string clientSecret;
    std::string distributionChannel;
    std::string locale;
    std::string utcOffset;
    std::string definition;
    std::string buildId;
};

// The eleven fixed pairs (with a fresh signature and salt), then the optional
// ones that are not empty, in order.
FormData createAccessForm(const std::string& clientId, const std::string& clientVersion,
                          const std::string& persistentGuid, const std::string& installationId,
                          const std::string& deviceType, const std::string& os, const std::string& osVersion,
                          const std::string& clientSecret, const std::string& distributionChannel,
                          const std::string& locale, const std::string& utcOffset, const std::string& definition,
                          const std::string& buildId);
FormData createAccessForm(const DeviceDefinition& definition);

}  // namespace qvs
