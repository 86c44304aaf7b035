// Fuzz target for an other-network ad's "sdkConfig": the reader, the settings
// text it hands the adapter read back as strings, and the zone list split.
// Any text is read or rejected without a fault; settings that were written are
// an object that carries the SDK version; zone pieces are never empty and hold
// no separator.
#include <adsdk/SdkConfig.h>
#include <adsdk/ZoneList.h>
#include <adsdk/detail/AdsSdkImpl.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::map<std::string, std::string> ad{{"sessionDepth", "2"}};
    const qvs::ads::SdkConfig read = qvs::ads::SdkConfig::read(text, ad);
    if (read.isEmpty && !read.isArray) std::abort();

    const qvs::ads::AdsSdkInterface::Settings settings = qvs::ads::AdsSdk::Impl::jsonToDictionary(read.config);
    if (!read.config.empty()) {
        auto version = settings.find("wexelSdkVersion");
        auto depth = settings.find("sessionDepth");
        if (version == settings.end() || version->second != "4.5.2") std::abort();
        if (depth == settings.end() || depth->second != "2") std::abort();
    }
    // The raw input as a zone list too: the split never depends on the JSON.
    for (const std::string* zones : {&text, settings.count("zoneId") ? &settings.at("zoneId") : &text})
        for (const std::string& piece : qvs::ads::splitZoneList(*zones))
            if (piece.empty() || piece.find_first_of(", ") != std::string::npos) std::abort();
    return 0;
}
