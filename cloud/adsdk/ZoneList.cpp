/*
 * Cuts a list into names in one pass: "z1, z2" gives "z1" and "z2", and separators alone give an
 * empty list.
 */
#include <adsdk/ZoneList.h>

namespace qvs {
namespace ads {

std::vector<std::string> splitZoneList(const std::string& text) {
    std::vector<std::string> out;
    std::string piece;
    for (char c : text) {
        if (c == ',' || c == ' ') {
            if (!piece.empty()) out.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last name has no separator after it.
    if (!piece.empty()) out.push_back(piece);
    return out;
}

}  // namespace ads
}  // namespace qvs
