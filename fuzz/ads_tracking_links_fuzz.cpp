// The ads' tracking-link reader and action-link split on arbitrary text: the
// reader throws only its JSON exception and appends only strings it read; the
// split gives back the pieces of the text it was given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ads/detail/AdLinks.h>
#include <util/JSON.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using namespace qvs::ads::detail;

    std::vector<std::string> impression = {"kept"}, click;
    try {
        readTrackingLinks(text, impression, click);
    } catch (const util::JSON::JSONException&) {
    }
    if (impression.empty() || impression[0] != "kept") std::abort();

    std::string action, fallback;
    const bool isAction = splitActionLink(text, action, fallback);
    const size_t prefix = std::strlen(ACTION_SCHEME);
    if (isAction != (text.compare(0, prefix, ACTION_SCHEME) == 0)) std::abort();
    if (!isAction && (!action.empty() || !fallback.empty())) std::abort();
    if (isAction) {
        if (action.find(';') != std::string::npos) std::abort();
        const std::string rest = text.substr(prefix);
        const bool split = rest.find(';') != std::string::npos;
        if (rest != (split ? action + ";" + fallback : action)) std::abort();
    }
    return 0;
}
