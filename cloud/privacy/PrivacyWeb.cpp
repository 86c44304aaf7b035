/*
 * Builds the privacy page's address and hands it to the platform's launcher. PrivacyWeb::open
 * passes an empty server override, so the base URL comes from the identity's parameters. The
 * finished address carries the token in its query, so the launcher gets it whole while the log
 * gets a masked copy.
 */
#include <privacy/PrivacyWeb.h>

#include <core/Application.h>
#include <core/IdentitySessionBase.h>
#include <core/Log.h>
#include <core/LogMask.h>
#include <core/Utils.h>
#include <identity/Identity.h>
#include <lang/Analytics.h>
#include <lang/Format.h>
#include <pf/Launcher.h>

namespace qvs {

void PrivacyWeb::open(std::shared_ptr<IdentitySessionBase> identity, const std::string& locale) {
    openPrivacyWeb(std::move(identity), locale, "");
}

std::string privacyWebUrl(const std::string& baseUrl, const std::string& token, const std::string& appId,
                          const std::string& locale) {
    // Encoding keeps a value inside its own parameter: a locale "a&b" goes out as "a%26b" and
    // cannot start a new one.
    return lang::Format("{0}/privacyweb/index.html?token={1}&appId={2}&locale={3}", baseUrl, Utils::urlEncode(token),
                        Utils::urlEncode(appId), Utils::urlEncode(locale))
        .toString();
}

void openPrivacyWeb(std::shared_ptr<IdentitySessionBase> identity, const std::string& locale, std::string serverUrl) {
    // identity is dereferenced without a test, so it must not be null.
    const IdentitySessionParameters& parameters = identity->getServerUrl();
    const std::string base = serverUrl.empty() ? parameters.serverUrl : serverUrl;
    const std::string pageLocale = locale.empty() ? Application::getLocale() : locale;
    // A qvs::Identity answers with the token it holds, without a request.
    auto* held = dynamic_cast<Identity*>(identity.get());
    const std::string token = held ? held->getCurrentAccessToken() : identity->getAccessToken();
    const std::string url = privacyWebUrl(base, token, parameters.appId, pageLocale);
    // The event carries the locale as the caller gave it: "" when the device's language is used.
    lang::analytics::analyticsEvent("gdpr_api", {{"gdpr_event", "privacy_web_opened"}, {"locale", locale}});
    // The cloud log is uploaded: the token must not be in it.
    qvs::log("PrivacyWeb", __FILE__, __func__, __LINE__, "Opening URL = %s", maskSecrets(url).c_str());
    pf::Launcher().openURL(url);
}

}  // namespace qvs
