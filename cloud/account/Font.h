// A font named as the platform names it, at a size in points. The account screens
// keep font names as data; nothing here loads a font.
#pragma once

#include <string>

namespace qvs {
namespace account {

struct Font {
    std::string name;
    float size = 0;  // points

    bool operator==(const Font& o) const { return name == o.name && size == o.size; }
    bool operator!=(const Font& o) const { return !(*this == o); }
};

}  // namespace account
}  // namespace qvs
