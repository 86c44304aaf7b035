// The ads' link readers on arbitrary text: the query-argument reader and the
// text-to-URL maker. Each result is checked against what the readers promise.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <adui/AdsUtils.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using qvs::ads::AdsUtils;

    const auto args = AdsUtils::parseArgsFromURL(text);
    const size_t question = text.find('?');
    if (args.has_value() != (question != std::string::npos && question + 1 < text.size())) std::abort();
    if (args) {
        for (const auto& kv : *args) {
            if (kv.first.find('&') != std::string::npos || kv.first.find('=') != std::string::npos) std::abort();
            if (kv.second.find('&') != std::string::npos) std::abort();
        }
    }

    // Up to the first NUL, as a C text.
    const auto url = AdsUtils::stringToURL(text.c_str());
    const std::string c(text.c_str());
    if (url) {
        if (url->isFile != (!c.empty() && c[0] == '/')) std::abort();
        if (!url->isFile && url->text != c) std::abort();
        if (url->isFile && url->text.compare(0, 7, "file://") != 0) std::abort();
        if (!url->scheme.empty() && url->text.size() <= url->scheme.size()) std::abort();
    }
    return 0;
}
