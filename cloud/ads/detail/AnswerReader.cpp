/*
 * Turns ad server answers into plain values for the rest of the service. An ad answer becomes a
 * flat map of strings; the map readers then look up single members, parsing again those stored as
 * JSON text. The functions share no state, so they depend on each other only through that map.
 */
#include <ads/detail/AnswerReader.h>

#include <ads/AdText.h>
#include <core/Exception.h>
#include <util/JSON.h>

namespace qvs {
namespace ads {
namespace detail {

AdMap readAdAnswer(int status, const std::string& body) {
    if (status != 200) throw Exception("Failed to request ad: " + body, status);
    const util::JSON answer = util::JSON::parse(body);
    answer.checkType(util::JSON::Type::Object);
    AdMap ad;
    for (const auto& member : answer.asObject()) {
        const util::JSON& v = member.second;
        // A JSON string "30" and a JSON number 30 both end as the text 30, so readNumber takes
        // either form.
        ad[member.first] = v.type() == util::JSON::Type::String ? v.asString() : v.toString(false);
    }
    return ad;
}

int readTrackingUnseenAds(const std::string& body, bool* noJson) {
    if (noJson) *noJson = false;
    if (body == "OK") return -1;
    try {
        const util::JSON answer = util::JSON::parse(body);
        const util::JSON* unseen = answer.tryGet("unseenAds");
        if (unseen && unseen->type() == util::JSON::Type::Number)
            return static_cast<int>(unseen->asNumber().intValue);
    } catch (const util::JSON::JSONException&) {
        if (noJson) *noJson = true;
    }
    return -1;
}

std::string readConfigSdkName(const AdMap& ad) {
    auto it = ad.find("sdkConfig");
    if (it == ad.end()) return "";
    const util::JSON config = util::JSON::parse(it->second);
    const util::JSON::Array& list = config.asArray();
    if (list.empty()) return "";
    const util::JSON& first = list[0];
    first.checkType(util::JSON::Type::Object);
    const util::JSON* sdk = first.tryGet("sdk");
    return sdk ? sdk->asString() : "";
}

int readNumber(const AdMap& ad, const std::string& key, int fallback) {
    auto it = ad.find(key);
    // The fallback stands in only for an absent member; a present one goes through toInt whatever
    // its text.
    return it == ad.end() ? fallback : toInt(it->second);
}

}  // namespace detail
}  // namespace ads
}  // namespace qvs
