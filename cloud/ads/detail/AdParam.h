// One member of a placement's current ad map, read by the manager's parts.
#pragma once

#include <string>

#include <ads/Ad.h>

namespace qvs {
namespace ads {
namespace detail {

// The value of key in the ad's map, empty when the answer did not carry it.
inline std::string adParam(const Ad& ad, const char* key) {
    auto it = ad.params.find(key);
    return it == ad.params.end() ? std::string() : it->second;
}

}  // namespace detail
}  // namespace ads
}  // namespace qvs
