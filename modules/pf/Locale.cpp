// Language tags from the environment and their locale ids.
#include <pf/Locale.h>

#include <cctype>
#include <cstdlib>

namespace pf {

namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0; }

// Chinese tags name their script, as the system's language list does: the
// regions that write traditional characters (Taiwan, Hong Kong, Macau) give
// zh-Hant, every other region and the bare language zh-Hans. A tag that already
// names a script is kept.
std::string withChineseScript(const std::string& tag) {
    if (tag != "zh" && tag.compare(0, 3, "zh-") != 0) return tag;
    const std::string rest = tag.size() > 3 ? tag.substr(3) : std::string();
    const std::string subtag = rest.substr(0, rest.find('-'));
    if (subtag.size() == 4) return tag;  // a script subtag
    const bool traditional = subtag == "TW" || subtag == "HK" || subtag == "MO";
    return std::string(traditional ? "zh-Hant" : "zh-Hans") + (rest.empty() ? "" : "-" + rest);
}

// "en_US.UTF-8@euro" gives "en-US", "zh_CN.UTF-8" "zh-Hans-CN"; "C", "POSIX" and
// empty give "".
std::string tagOf(std::string value) {
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX") return "";
    for (char& c : value)
        if (c == '_') c = '-';
    return withChineseScript(value);
}

}  // namespace

struct Locale::Impl {};

Locale::Locale() : impl_(new Impl) {}
Locale::~Locale() = default;

std::string Locale::localeIdForTag(const std::string& tag) {
    std::string text = tag;
    if (text.size() >= 3) {
        for (char& c : text)
            if (c == '-') c = '_';
        static const std::pair<const char*, const char*> RULES[] = {
            {"zh_Hans", "zh_CN"}, {"zh_Hant", "zh_TW"}, {"pt_BR", "pt_BR"}, {"pt_PT", "pt_PT"}, {"es_419", "es_419"}};
        bool matched = false;
        for (const auto& rule : RULES) {
            if (startsWith(text, rule.first)) {
                text = rule.second;
                matched = true;
                break;
            }
        }
        if (!matched) text = text.substr(0, 2);
    }
    if (text.size() == 2) {
        if (text == "pt") return "pt_BR";
        if (text == "ko") return "ko_KR";
        if (text == "ja") return "ja_JP";
        std::string lower = text, upper = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return lower + "_" + upper;
    }
    return text;
}

std::vector<std::string> Locale::languageTags(const char* language, const char* lcAll, const char* lcMessages,
                                              const char* lang) {
    std::vector<std::string> tags;
    if (language && *language) {
        const std::string list = language;
        for (size_t start = 0;;) {
            const size_t colon = list.find(':', start);
            const std::string tag = tagOf(list.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (!tag.empty()) tags.push_back(tag);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
        if (!tags.empty()) return tags;
    }
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (!value || !*value) continue;
        const std::string tag = tagOf(value);
        if (!tag.empty()) tags.push_back(tag);
        return tags;  // the first variable that is set decides
    }
    return tags;
}

std::vector<std::string> Locale::preferredLanguages() {
    return languageTags(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                        std::getenv("LANG"));
}

std::vector<std::string> Locale::getLocale() {
    std::vector<std::string> ids;
    for (const std::string& tag : preferredLanguages()) ids.push_back(localeIdForTag(tag));
    return ids;
}

}  // namespace pf
