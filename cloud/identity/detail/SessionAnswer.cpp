/*
 * Builds the JSON body of the session login and takes the 200 answer apart into tokens, profile
 * and configuration.
 */
#include <identity/detail/SessionAnswer.h>

#include <identity/UserProfileJsonParser.h>

namespace qvs {
namespace identity {

using util::JSON;

JSON createSessionLoginBody(const FormData& access, const std::string& refreshToken) {
    JSON accessJson(JSON::Type::Object);
    for (const auto& pair : access.pairs()) accessJson[pair.first] = pair.second;
    JSON refresh(JSON::Type::Object);
    // A missing token is sent as null, not as "".
    refresh["token"] = refreshToken.empty() ? JSON() : JSON(refreshToken);
    JSON body(JSON::Type::Object);
    body["access"] = accessJson;
    body["refresh"] = refresh;
    return body;
}

SessionAnswer parseSessionAnswer(const std::string& body) {
    const JSON json = JSON::parse(body);
    SessionAnswer answer;
    answer.tokens = Tokens(json);
    const JSON* profile = json.tryGet("profile");
    // An absent profile becomes JSON null, which is still handed to the parser and stored as text.
    const JSON profileValue = profile ? *profile : JSON();
    answer.profile = UserProfileJsonParser().parse(profileValue);
    answer.profileText = profileValue.toString(false);
    answer.config = json.get("config");
    // Checked here so that a "config" of another type fails before the caller applies any part.
    answer.config.checkType(JSON::Type::Object);
    return answer;
}

}  // namespace identity
}  // namespace qvs
