// Fuzz target: locale ids of any tag, and the tags of the environment variables
// (the input split at NUL bytes into LANGUAGE, LC_ALL, LC_MESSAGES and LANG).
#include <pf/Locale.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t zero = text.find('\0', start);
        parts.push_back(text.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
        if (zero == std::string::npos || parts.size() == 4) break;
        start = zero + 1;
    }
    parts.resize(4);
    const std::vector<std::string> tags = pf::Locale::languageTags(
        parts[0].empty() ? nullptr : parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), parts[3].c_str());
    for (const std::string& tag : tags) {
        if (tag.empty() || tag == "C" || tag == "POSIX") std::abort();
        const std::string id = pf::Locale::localeIdForTag(tag);
        // Two-letter ids become "xx_YY"; longer ones are cut or mapped to a known id.
        if (tag.size() >= 2 && id.size() != 5 && id != "es_419") std::abort();
    }
    const std::string whole = pf::Locale::localeIdForTag(text);
    if (text.size() < 2 && whole != text) std::abort();
    return 0;
}
