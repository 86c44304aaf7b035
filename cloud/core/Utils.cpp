/*
 * Converts values to text or JSON without keeping any state between calls. The query helpers build
 * on each other: appendQueryPair runs key and value through urlEncode and adds the separators
 * itself, so callers pass raw text.
 */
#include <core/Utils.h>

#include <core/Log.h>

#include <lang/Clock.h>
#include <pf/DeviceID.h>

#include <cmath>
#include <ctime>

namespace qvs {

namespace {

bool isUrlSafe(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

// The integer beside a double, cut towards zero; 0 where no int64 holds it.
int64_t truncated(double d) {
    // The bound is 2^63, one above the largest int64. The test has to come before the cast,
    // because casting a double outside the range is undefined. -2.9 gives -2, NaN gives 0.
    return std::isfinite(d) && d > -9.2233720368547758e18 && d < 9.2233720368547758e18 ? static_cast<int64_t>(d) : 0;
}

}  // namespace

std::string Utils::getDeviceId() { return pf::DeviceID().getHashedDeviceID(); }

std::string Utils::toString(uint64_t value) { return std::to_string(value); }

std::string Utils::boolToString(bool value) { return value ? "true" : "false"; }

std::string Utils::urlEncode(const std::string& text) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Read as unsigned so that a byte above 127 gives table indexes 0 to 15, not negative ones. A
    // space (0x20) becomes "%20", the byte 0xC3 "%C3".
    for (unsigned char c : text) {
        if (isUrlSafe(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

long Utils::getUtcOffset() {
    const time_t now = static_cast<time_t>(std::floor(lang::clock::wallSeconds()));
    struct tm local;
    if (!localtime_r(&now, &local)) return 0;
    // tm_gmtoff already contains daylight saving, so an hour comes off while it is in force: 7200
    // in summer gives 3600, the same as in winter.
    return local.tm_gmtoff - (local.tm_isdst > 0 ? 3600 : 0);
}

std::string Utils::getUtcOffsetString() { return std::to_string(getUtcOffset()); }

std::string Utils::appendQueryPair(const std::string& text, const std::pair<std::string, std::string>& pair) {
    std::string out = text;
    if (!out.empty()) out += '&';
    out += urlEncode(pair.first);
    out += '=';
    out += urlEncode(pair.second);
    return out;
}

util::JSON Utils::variantMapToJson(const std::map<std::string, Variant>& map) {
    util::JSON json(util::JSON::Type::Object);
    for (const auto& entry : map) {
        const Variant& v = entry.second;
        switch (v.getType()) {
        case Variant::STRING:
            json[entry.first] = v.getString();
            break;
        case Variant::BOOL:
            json[entry.first] = v.getBool();
            break;
        case Variant::INT64:
            json[entry.first] = util::JSON(v.getInt64());
            break;
        case Variant::DOUBLE:
            // The number carries both forms, 2.75 as integer 2 and double 2.75, so a reader of
            // either finds a value.
            json[entry.first] = util::JSON(util::JSON::Number{truncated(v.getDouble()), v.getDouble()});
            break;
        default:
            log("Utils", "core/Utils", "variantMapToJson", __LINE__,
                "JSON parse error: unsupported property value type for %s", entry.first.c_str());
        }
    }
    return json;
}

}  // namespace qvs
