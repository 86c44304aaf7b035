// Fuzz target for the asset-name check: a name it accepts, joined to the asset
// folder and normalised (with its ".part" and ".tmp" names too), stays inside
// "assets_service/" with no part that climbs.
#include <assets/AssetFiles.h>
#include <io/IOException.h>
#include <io/PathName.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (!qvs::assets::isValidAssetName(name)) return 0;
    const std::string path = qvs::assets::assetFilePath(name);
    for (const std::string& p : {path, qvs::assets::partialFileName(path), qvs::assets::tempFileName(path)}) {
        std::string normal;
        try {
            normal = io::PathName(p).path;
        } catch (const io::IOException&) {
            continue;  // too long for any path: refused by the file code itself
        }
        if (normal.compare(0, 15, "assets_service/") != 0 || normal.size() <= 15) std::abort();
        if (normal.find("/../") != std::string::npos || normal.compare(normal.size() - 3, 3, "/..") == 0)
            std::abort();
        for (char c : normal)
            if (static_cast<unsigned char>(c) < 0x20 || c == '\\') std::abort();
    }
    return 0;
}
