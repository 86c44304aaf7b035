// Locale ids from language tags, and the tags the environment's variables name.
#include <gtest/gtest.h>

#include <cstdlib>

#include <pf/Locale.h>

namespace {

// Covers the two halves of locale detection separately and then together. One table maps a
// language tag to the game's locale id, another turns the values of four environment variables
// into an ordered list of tags, and the last test runs both through getLocale on the real process
// environment. That test changes process-wide variables and has to restore them.
TEST(Locale, MapsTagsToGameIds) {
    // The language usually decides and the region is dropped: fr-CA gives fr_FR and pt-AO gives
    // pt_BR, while pt-PT and es-419 keep their own ids. For Chinese the script matters, so zh-HK
    // without one gives zh_ZH. Upper case is accepted, "fil" ends up at fi_FI just as "fi" does,
    // and a single letter comes back unchanged.
    const std::pair<const char*, const char*> table[] = {
        {"en-US", "en_EN"}, {"de-DE", "de_DE"}, {"en-GB", "en_EN"},     {"zh-Hans-CN", "zh_CN"},
        {"zh-Hant-TW", "zh_TW"}, {"zh-HK", "zh_ZH"}, {"pt-BR", "pt_BR"}, {"pt", "pt_BR"},
        {"pt-PT", "pt_PT"}, {"pt-AO", "pt_BR"}, {"es-419", "es_419"},     {"es-ES", "es_ES"},
        {"es-MX", "es_ES"}, {"fr-CA", "fr_FR"}, {"ko-KR", "ko_KR"},       {"ja", "ja_JP"},
        {"EN", "en_EN"},    {"fil", "fi_FI"},   {"e", "e"},               {"", ""},
        {"ko", "ko_KR"},    {"fi", "fi_FI"},
    };
    for (const auto& row : table) EXPECT_EQ(row.second, pf::Locale::localeIdForTag(row.first)) << row.first;
}

TEST(Locale, TagsFromTheEnvironmentVariables) {
    using V = std::vector<std::string>;
    // The first variable with a value wins, in field order, and an empty LANGUAGE counts as unset.
    // C and POSIX give no tag: in LC_ALL that ends the search, but a LANGUAGE holding nothing else
    // falls through to LANG. Encoding and modifier are cut off, so es_ES@euro gives es-ES. Chinese
    // gains a script from its region: TW, HK and MO are Hant, the others shown and bare zh are
    // Hans. Repeated entries stay.
    const struct {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        V tags;
    } table[] = {
        {"de_DE:en_US", "fr_FR.UTF-8", nullptr, "it_IT", V{"de-DE", "en-US"}},
        {"", "fr_FR.UTF-8", "es_ES", "it_IT", V{"fr-FR"}},
        {nullptr, nullptr, "es_ES@euro", "it_IT", V{"es-ES"}},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", V{"en-US"}},
        {nullptr, nullptr, nullptr, "C", V{}},
        {nullptr, "POSIX", nullptr, "en_US.UTF-8", V{}},
        {"C:POSIX", nullptr, nullptr, "pt_BR.UTF-8", V{"pt-BR"}},
        {"::ja::", nullptr, nullptr, nullptr, V{"ja"}},
        {"zh_CN:zh_CN", nullptr, nullptr, nullptr, V{"zh-Hans-CN", "zh-Hans-CN"}},
        {"zh_TW:zh_HK:zh_MO:zh_SG:zh", nullptr, nullptr, nullptr,
         V{"zh-Hant-TW", "zh-Hant-HK", "zh-Hant-MO", "zh-Hans-SG", "zh-Hans"}},
        {nullptr, "zh_Hant_TW.UTF-8", nullptr, nullptr, V{"zh-Hant-TW"}},
        {nullptr, nullptr, nullptr, "zh_CN.GB18030", V{"zh-Hans-CN"}},
        {"zu_ZA:zhx", nullptr, nullptr, nullptr, V{"zu-ZA", "zhx"}},
        {nullptr, nullptr, nullptr, "C.UTF-8", V{}},
        {nullptr, nullptr, nullptr, nullptr, V{}},
    };
    for (const auto& row : table)
        EXPECT_EQ(row.tags, pf::Locale::languageTags(row.language, row.lcAll, row.lcMessages, row.lang))
            << (row.language ? row.language : "-") << " " << (row.lang ? row.lang : "-");
}

TEST(Locale, GetLocaleReadsTheProcessEnvironment) {
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[4];
    bool had[4];
    for (int i = 0; i < 4; ++i) {
        const char* v = std::getenv(names[i]);
        // Tells an unset variable from one set to an empty text, so that each can be restored as
        // it was.
        had[i] = v != nullptr;
        if (v) saved[i] = v;
        // All four are cleared, because an LC_ALL from the machine would override the LANG values
        // set below.
        unsetenv(names[i]);
    }
    setenv("LANGUAGE", "en_US:de_DE:zh_TW:zh_HK", 1);
    setenv("LANG", "fr_FR.UTF-8", 1);
    // zh_HK first becomes zh-Hant-HK and, having a script, maps to zh_TW. The ids are not made
    // unique, so zh_TW appears twice. LANG is ignored while LANGUAGE has a value.
    EXPECT_EQ((std::vector<std::string>{"en_EN", "de_DE", "zh_TW", "zh_TW"}), pf::Locale().getLocale());
    unsetenv("LANGUAGE");
    EXPECT_EQ((std::vector<std::string>{"fr_FR"}), pf::Locale().getLocale());
    setenv("LANG", "zh_CN.UTF-8", 1);
    EXPECT_EQ((std::vector<std::string>{"zh_CN"}), pf::Locale().getLocale());
    // The checks above are non-fatal, so this restore also runs when one of them fails.
    for (int i = 0; i < 4; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

}  // namespace
