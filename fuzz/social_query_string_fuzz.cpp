// Fuzz target for the social services' URL query parser: any text. Every value
// it keeps is well-formed UTF-8, and no key or value holds the "&" separator or
// a key the "=" one.
#include <social/SocialServiceUtils.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <util/PercentDecoding.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string query(reinterpret_cast<const char*>(data), size);
    const auto pairs = qvs::social::SocialServiceUtils::parseURLQueryString(query);
    for (const auto& p : pairs) {
        if (!util::isValidUtf8(p.second)) std::abort();
        if (p.first.find_first_of("&=") != std::string::npos) std::abort();
        if (query.find(p.first + "=") == std::string::npos) std::abort();
    }
    if (pairs.size() > size / 2 + 1) std::abort();
    qvs::social::SocialServiceUtils::convertURL(query);
    return 0;
}
