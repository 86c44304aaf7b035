// The record with which the game creates an identity: server, application and
// client facts. Copied member by member; the identity keeps its own copy.
#pragma once

#include <string>

namespace qvs {

struct IdentitySessionParameters {
    std::string serverUrl;  // the cloud's base URL, without a trailing slash
    std::string appId;
    std::string version;
    std::string clientSecret;  // never logged
    std::string locale;        // "" means the device's preferred language
    std::string distributionChannel;
    std::string definition;
    std::string build;
};

}  // namespace qvs
