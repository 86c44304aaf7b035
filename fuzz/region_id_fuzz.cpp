// Fuzz target: region identifiers read back as 64-bit ids; a number written by
// the manager reads back unchanged.
#include <pf/LocationManager.h>

#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int64_t id = pf::LocationManager::parseRegionId(text);
    pf::Region region;
    region.id = id;
    region.radius = 10;
    if (pf::LocationManager::toRegion(pf::LocationManager::toCLCircularRegion(region)).id != id) std::abort();
    if (size >= 8) {
        int64_t raw;
        std::memcpy(&raw, data, sizeof raw);
        region.id = raw;
        if (pf::LocationManager::toRegion(pf::LocationManager::toCLCircularRegion(region)).id != raw) std::abort();
    }
    return 0;
}
