// The cloud service's privacy page, opened in the system browser and signed in
// with the player's access token. Main thread.
#pragma once

#include <memory>
#include <string>

namespace qvs {

class IdentitySessionBase;

class PrivacyWeb {
public:
    // locale "": the device's language.
    static void open(std::shared_ptr<IdentitySessionBase> identity, const std::string& locale);
};

// serverUrl "": the identity's. Token, application id and locale are
// percent-encoded; the base URL goes as it is. The log sees the token masked.
void openPrivacyWeb(std::shared_ptr<IdentitySessionBase> identity, const std::string& locale, std::string serverUrl);

// The page's address as openPrivacyWeb opens it.
std::string privacyWebUrl(const std::string& baseUrl, const std::string& token, const std::string& appId,
                          const std::string& locale);

}  // namespace qvs
