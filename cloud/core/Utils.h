// Small stateless conversions of the cloud client: URL encoding, number and flag
// texts, the UTC offset of local standard time, the device id and the variables
// map's JSON form.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <core/Variant.h>
#include <util/JSON.h>

namespace qvs {

class Utils {
public:
    // 40 upper-case hexadecimal digits (pf::DeviceID).
    static std::string getDeviceId();
    static std::string toString(uint64_t value);
    static std::string boolToString(bool value);
    // Letters, digits and "-_.~" stay; every other byte becomes "%XX" (upper case).
    static std::string urlEncode(const std::string& text);
    // Seconds east of UTC of local standard time (daylight saving taken out).
    static long getUtcOffset();
    static std::string getUtcOffsetString();
    // text + ("&" unless text is empty) + encoded key + "=" + encoded value.
    static std::string appendQueryPair(const std::string& text, const std::pair<std::string, std::string>& pair);
    // Values of an unknown type are skipped, each with one cloud log line.
    static util::JSON variantMapToJson(const std::map<std::string, Variant>& map);
};

}  // namespace qvs
