// The user's preferred languages as the game's locale ids ("en_EN", "pt_BR",
// "zh_CN", "es_419", ...). On this platform the preferred languages come from
// LANGUAGE (a colon list), else LC_ALL, LC_MESSAGES or LANG: "en_US.UTF-8" is the
// tag "en-US", "zh_TW.UTF-8" "zh-Hant-TW" (Chinese tags carry their script);
// "C" and "POSIX" name no language.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <lang/Object.h>

namespace pf {

class Locale : public lang::Object {
public:
    Locale();
    ~Locale() override;

    // One id per preferred language, in order, duplicates kept.
    std::vector<std::string> getLocale();

    // The locale id of one language tag (en-US gives en_EN, zh-Hans-CN zh_CN).
    static std::string localeIdForTag(const std::string& tag);
    // The tags the four variables name (null: unset), by the rule above.
    static std::vector<std::string> languageTags(const char* language, const char* lcAll, const char* lcMessages,
                                                 const char* lang);
    // languageTags of the process environment.
    static std::vector<std::string> preferredLanguages();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pf
