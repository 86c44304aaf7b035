// The networks' zone and placement lists: "z1, z2" and the like.
#pragma once

#include <string>
#include <vector>

namespace qvs {
namespace ads {

// Split at every ',' and every ' '; empty pieces are dropped.
std::vector<std::string> splitZoneList(const std::string& text);

}  // namespace ads
}  // namespace qvs
