// A monitored circular region and the coordinate type of the location service.
#pragma once

#include <cstdint>

namespace pf {

// Degrees.
struct GeoCoordinate {
    double latitude = 0;
    double longitude = 0;
};

struct Region {
    int64_t id = 0;  // its decimal text is the platform region's identifier
    GeoCoordinate center;
    int32_t radius = 0;  // metres
};

}  // namespace pf
