/*
 * Translates system language tags to cloud codes and those codes to folder names; from system
 * version 9.0 tags are matched by prefix, before that only as whole strings.
 */
#include <core/detail/Language.h>

#include <pf/AppVersion.h>

#include <lang/Strings.h>

namespace qvs {
namespace detail {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::string cloudLanguage(const std::string& tag, const std::string& systemVersion) {
    if (pf::compareVersions(systemVersion, "9.0") >= 0) {
        if (startsWith(tag, "pt")) return lang::toUpper(tag).find("BR") != std::string::npos ? "pt_BR" : tag;
        // Must precede the cut at the dash, which would turn "zh-Hans" into "zh".
        if (startsWith(tag, "zh-Hans")) return "zh_CN";
        if (startsWith(tag, "zh-Hant")) return "zh_TW";
        // Only the last part goes: "en-US" gives "en", "sr-Latn-RS" gives "sr-Latn".
        const size_t dash = tag.rfind('-');
        return dash == std::string::npos ? tag : tag.substr(0, dash);
    }
    if (tag == "pt") return "pt_BR";
    if (tag == "zh-Hans") return "zh_CN";
    if (tag == "zh-Hant") return "zh_TW";
    return tag;
}

std::string folderLanguage(const std::string& code) {
    if (code == "pt_BR") return "pt";
    if (code == "zh_CN") return "zh-Hans";
    if (code == "zh_TW") return "zh-Hant";
    return code;
}

}  // namespace detail
}  // namespace qvs
