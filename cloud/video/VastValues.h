// The values read from VAST descriptions: key -> text, equal keys in the order
// they were added; a lookup takes the first.
#pragma once

#include <map>
#include <string>

namespace qvs {
namespace ads {

using VastValues = std::multimap<std::string, std::string>;

// The first value of key, or "" when there is none.
inline std::string firstVastValue(const VastValues& values, const std::string& key) {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

}  // namespace ads
}  // namespace qvs
