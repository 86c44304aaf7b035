// Fuzz target for the assets service's metadata readers: any text gives records
// with a name, URL and hash that are never empty, or one of the readers' own
// qvs::Exception messages; nothing else escapes.
#include <assets/AssetsJsonParser.h>
#include <core/Exception.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const std::set<std::string> infoMessages = {
        "Could not parse Asset info response from server", "Received empty asset id from server",
        "Received empty asset URL from server", "Received empty hash from server"};
    try {
        for (const auto& entry : qvs::assets::toAssetInfo(text)) {
            const qvs::Assets::Info& info = entry.second;
            if (info.name.empty() || info.url.empty() || info.hash.empty() || info.name != entry.first) std::abort();
        }
    } catch (const qvs::Exception& e) {
        if (!infoMessages.count(e.what())) std::abort();
    }
    try {
        qvs::assets::toFailedAssets(text);
    } catch (const qvs::Exception& e) {
        if (std::string(e.what()) != "Could not parse failed Asset info response from server") std::abort();
    }
    return 0;
}
