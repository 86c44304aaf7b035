// The access form, its POST and the access answer.
#include <identity/LevelOneLogin.h>

#include <core/Exception.h>
#include <core/FormDataBody.h>
#include <core/HttpClient.h>
#include <core/Request.h>
#include <core/Signature.h>

#include <util/JSON.h>

namespace qvs {

// Builds the form in two parts: the fields up to tessloVersion are added even when empty, the
// remaining ones only when they have a value.
FormData createAccessForm(const std::string& clientId, const std::string& clientVersion,
                          const std::string& persistentGuid, const std::string& installationId,
                          const std::string& deviceType, const std::string& os, const std::string& osVersion,
                          const std::string& clientSecret, const std::string& distributionChannel,
                          const std::string& locale, const std::string& utcOffset, const std::string& definition,
                          const std::string& buildId) {
    FormData form;
    form.add("clientId", clientId);
    // The signature and salt come from the same call and belong together. The client secret goes
    // into the signature and is not itself added to the form.
    const Signature::Result signature = Signature::create(clientSecret, clientId);
    form.add("clientSignature", signature.signature);
    form.add("clientSalt", signature.salt);
    form.add("clientVersion", clientVersion);
    form.add("persistentGuid", persistentGuid);
    form.add("installationId", installationId);
    form.add("deviceType", deviceType);
    form.add("os", os);
    form.add("osVersion", osVersion);
    form.add("sdkVersion", std::to_string(4050200));
    form.add("tessloVersion", std::to_string(67090));
    // Holds pointers to the parameters, which outlive the array, so no string is copied before it
    // is known to be needed.
    const std::pair<const char*, const std::string*> optional[] = {{"distributionChannel", &distributionChannel},
                                                                   {"locale", &locale},
                                                                   {"utcOffset", &utcOffset},
                                                                   {"definition", &definition},
                                                                   {"buildId", &buildId}};
    for (const auto& o : optional)
        if (!o.second->empty()) form.add(o.first, *o.second);
    return form;
}

// All thirteen arguments are strings passed by position, so the compiler will not notice two that
// are swapped; keep this order equal to the parameter list above.
FormData createAccessForm(const DeviceDefinition& d) {
    return createAccessForm(d.clientId, d.clientVersion, d.persistentGuid, d.installationId, d.deviceType, d.os,
                            d.osVersion, d.clientSecret, d.distributionChannel, d.locale, d.utcOffset, d.definition,
                            d.buildId);
}

// Goes through the plain HttpClient because this request obtains the first token and has no
// session to take headers from.
Tokens loginLevel1(const DeviceDefinition& definition) {
    Request request(definition.serverUrl + ACCESS_PATH);
    request.setBody(FormDataBody(createAccessForm(definition)));
    const net::HttpResponse response = HttpClient::getInstance().post(request, false);
    // Stricter than HttpCloudClient, which accepts 200 to 299: a 201 throws here. The status
    // travels as the exception's code, so callers can branch on it.
    if (response.statusCode != 200)
        throw Exception(lang::Format("Login level 1 failure: {0}", response.statusCode), response.statusCode);
    return parseAccessResponse(response.body);
}

Tokens parseAccessResponse(const std::string& text) {
    std::string access, refresh, segment;
    int32_t expiresIn = 0;
    try {
        const util::JSON json = util::JSON::parse(text);
        access = json.getString("accessToken");
        refresh = json.getString("refreshToken");
        if (const std::string* s = json.tryGetString("segment")) segment = *s;
        expiresIn = static_cast<int32_t>(json.get("expiresIn").asNumber().intValue);
    } catch (const util::JSON::JSONException&) {
        // Code -1 cannot be mistaken for an HTTP status; IdentityLevel2::login(), which looks for
        // 403, passes it on.
        throw Exception("JSON parse error when parsing access response", -1);
    }
    // An empty refresh token is refused as well, with the same message.
    if (access.empty() || refresh.empty()) throw Exception("Server responded with empty access token", -1);
    // An expiresIn of 3600 at second 1000 gives 4600, while 0 or -5 gives 0. The test comes before
    // the unsigned cast, so a negative value cannot wrap into a far future time.
    const uint64_t expiresAt = expiresIn >= 1 ? nowSeconds() + static_cast<uint64_t>(expiresIn) : 0;
    return Tokens(access, refresh, expiresAt, segment);
}

}  // namespace qvs
