// Fuzz target for the ad server's answers: the first byte picks the status (even:
// 200), the rest is the body. An ad answer gives its map or the reader's
// exception; the map's "sdkConfig", "configCounter", "nextAvailableSeconds" and
// "passback" are read as the ad manager reads them; the same body is read as a
// tracking answer.
#include <ads/AdText.h>
#include <ads/detail/AnswerReader.h>
#include <core/Exception.h>
#include <util/JSON.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int status = (data[0] & 1) ? 500 + data[0] % 100 : 200;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    using namespace qvs::ads;
    try {
        const detail::AdMap ad = detail::readAdAnswer(status, body);
        const bool ready = ad.count("type") != 0;
        auto passback = ad.find("passback");
        const std::string next = passback == ad.end() ? std::string() : passback->second;
        (void)ready;
        (void)next;
        (void)detail::readNumber(ad, "configCounter", 0);
        (void)detail::readNumber(ad, "nextAvailableSeconds", 60);
        for (const auto& member : ad) (void)toInt(member.second);
        try {
            (void)detail::readConfigSdkName(ad);
        } catch (const util::JSON::JSONException&) {
        }
    } catch (const qvs::Exception&) {
    } catch (const util::JSON::JSONException&) {
    }
    bool noJson = false;
    (void)detail::readTrackingUnseenAds(body, &noJson);
    return 0;
}
