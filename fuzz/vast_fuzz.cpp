// Fuzz target for the VAST reader: any text gives values (possibly none) without
// a throw, and every URI it yields survives the macro removal, which never grows it.
#include <video/VastChain.h>
#include <video/VideoPlayer.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const qvs::ads::VastValues values = qvs::ads::VideoPlayer::parseVast(text);
    for (const auto& kv : values) {
        if (kv.first != "delivery" && kv.second.empty()) std::abort();
        const std::string cleaned = qvs::ads::VastChain::removeUnfilledMacros(kv.second);
        if (cleaned.size() > kv.second.size()) std::abort();
    }
    return 0;
}
