// Platform queries: languages by system version, screen by profile, localised
// texts from the bundle, the ".strings" reader, network type and the SDK lookup.
#include <gtest/gtest.h>

#include <cstdlib>

#include <core/Application.h>
#include <core/Exception.h>
#include <core/StringsTable.h>
#include <device/DeviceProfile.h>
#include <io/AppFolders.h>
#include <io/test/TempDir.h>

namespace {

using qvs::Application;

// Sets LANGUAGE and the device profile for one case; restores both.
struct DeviceScope {
    // The member saved is copied before the body runs, so the destructor can put back the profile
    // that was current. The language bundle is reset last, once both LANGUAGE and the profile have
    // their new values.
    DeviceScope(const char* language, const platform::DeviceProfile& profile) : saved(platform::currentDevice()) {
        const char* old = std::getenv("LANGUAGE");
        // Remembered apart from the text, because a variable that was unset must be removed again
        // and not left behind as an empty one.
        hadLanguage = old != nullptr;
        // Copied at once: the pointer from getenv may no longer hold the old text after the setenv
        // below.
        if (old) oldLanguage = old;
        setenv("LANGUAGE", language, 1);
        platform::setCurrentDevice(profile);
        Application::resetLanguageBundle();
    }
    // Mirrors the constructor: variable and profile go back first, then the bundle is reset so
    // that the next case starts from the restored values.
    ~DeviceScope() {
        if (hadLanguage) setenv("LANGUAGE", oldLanguage.c_str(), 1);
        else unsetenv("LANGUAGE");
        platform::setCurrentDevice(saved);
        Application::resetLanguageBundle();
    }
    platform::DeviceProfile saved;
    bool hadLanguage = false;
    std::string oldLanguage;
};

// Varies one field of the stock phone, so a case that differs only in version differs in nothing
// else.
platform::DeviceProfile withVersion(const std::string& version) {
    platform::DeviceProfile p = platform::DeviceProfile::phone();
    p.systemVersion = version;
    return p;
}

// The same kind of tag gives different codes by version: en_GB on 10.3 is cut to "en", while en_US
// on 8.4 keeps its region as "en-US". Portuguese and Chinese have forms of their own, such as
// pt_BR with an underscore beside pt-PT with a hyphen.
TEST(CloudApplication, PreferredLanguageBySystemVersion) {
    const struct {
        const char* language;  // LANGUAGE: the first preferred tag
        const char* version;
        const char* code;
        // An empty string means the locale is not checked for that row; it does not mean that an
        // empty locale is expected.
        const char* locale;
    } cases[] = {
        {"en_GB", "10.3", "en", "en-GB"},     {"pt_PT", "9.0", "pt-PT", "pt-PT"}, {"pt_BR", "9.0", "pt_BR", "pt-BR"},
        {"zh_Hant_HK", "9.0", "zh_TW", ""},   {"sr_Latn_RS", "9.0", "sr-Latn", ""}, {"pt", "8.4", "pt_BR", "pt"},
        {"en_US", "8.4", "en-US", "en-US"},   {"zh_Hans", "8.4", "zh_CN", ""},      {"es_419", "9.1", "es", "es-419"},
    };
    for (const auto& c : cases) {
        // Built anew in each round, so its destructor restores the environment before the next row
        // is applied.
        DeviceScope scope(c.language, withVersion(c.version));
        EXPECT_EQ(c.code, Application::getPreferredLanguage()) << c.language << " on " << c.version;
        if (*c.locale) {
            EXPECT_EQ(c.locale, Application::getLocale()) << c.language;
        }
    }
}

// Sizes are in pixels: 320 x 568 points at scale 2 give 640 x 1136. Both landscape orientations
// swap the sides, upside-down portrait does not, and the density stays 320 throughout.
TEST(CloudApplication, ScreenSidesFollowTheStatusBar) {
    const struct {
        int orientation, width, height;
    } cases[] = {{platform::ORIENTATION_PORTRAIT, 640, 1136},
                 {platform::ORIENTATION_LANDSCAPE_LEFT, 1136, 640},
                 {platform::ORIENTATION_LANDSCAPE_RIGHT, 1136, 640},
                 {platform::ORIENTATION_PORTRAIT_UPSIDE_DOWN, 640, 1136}};
    for (const auto& c : cases) {
        platform::DeviceProfile p = platform::DeviceProfile::phone();  // 320 x 568 points at scale 2
        p.statusBarOrientation = c.orientation;
        DeviceScope scope("en", p);
        EXPECT_EQ(c.width, Application::getScreenWidth()) << c.orientation;
        EXPECT_EQ(c.height, Application::getScreenHeight()) << c.orientation;
        EXPECT_EQ(320, Application::getScreenDpi());
    }
}

TEST(CloudApplication, LocalizedStringsFromTheLanguageFolder) {
    iotest::TempDir bundle;
    iotest::FolderGuard guard;
    // The path has to be set before the DeviceScope blocks below, which look texts up under it. It
    // is passed with a closing slash.
    io::setBundlePath(bundle.path + "/");
    // mkdir creates one level at a time, so the parent folder comes before the language folder.
    mkdir((bundle / "zimbudata").c_str(), 0755);
    mkdir((bundle / "zimbudata/zh-Hans.lproj").c_str(), 0755);
    iotest::writeFile(bundle / "zimbudata/zh-Hans.lproj/Localizable.strings",
                      "/* account */\n\"login.title\" = \"\xE7\x99\xBB\xE5\xBD\x95\";\n");
    {
        // The tag zh_Hans_CN has to lead to the folder zh-Hans.lproj, although the language is
        // reported as zh_CN.
        DeviceScope scope("zh_Hans_CN", withVersion("9.0"));
        EXPECT_EQ("\xE7\x99\xBB\xE5\xBD\x95", Application::getLocalizedString("login.title", "Log in"));
        // The table is found but lacks this key, so the caller's default comes back.
        EXPECT_EQ("Fallback", Application::getLocalizedString("missing.key", "Fallback"));
        EXPECT_EQ("zh_CN", Application::getPreferredLanguage()) << "the folder form maps back";
    }
    {
        // The key exists in the Chinese table only. Getting the default here also shows that the
        // table loaded in the block above is not used after the language changed.
        DeviceScope scope("de_DE", withVersion("9.0"));  // no zimbudata/de.lproj
        EXPECT_EQ("Log in", Application::getLocalizedString("login.title", "Log in"));
    }
}

TEST(CloudStringsTable, ReadsTheTextFormat) {
    // The length is given because the text holds zero bytes, at which the one-argument constructor
    // would stop: 2 bytes of byte order mark and 8 characters of 2 bytes make 18.
    const std::string utf16le("\xFF\xFE\"\0k\0\"\0=\0\"\0\xE9\0\"\0;\0", 18);
    const struct {
        std::string text, key, value;
    } cases[] = {
        {"\"a\" = \"b\";", "a", "b"},
        {"// c\n/* d */ \"a\"=\"x\\\"y\\n\\\\\";", "a", "x\"y\n\\"},
        {"bare_key.1 = bare/value;", "bare_key.1", "bare/value"},
        {"\"self\";", "self", "self"},
        {"\"u\" = \"\\U00e9\";", "u", "\xC3\xA9"},
        {"\xEF\xBB\xBF\"bom\" = \"ok\";", "bom", "ok"},
        {utf16le, "k", "\xC3\xA9"},
    };
    // The default "?" differs from each expected value, so a key that was not read shows up as a
    // mismatch. Note the entry without "=", whose string serves as both key and value.
    for (const auto& c : cases) EXPECT_EQ(c.value, qvs::StringsTable::parse(c.text).get(c.key, "?")) << c.text;
    // Empty text is valid input and gives an empty table, not an exception.
    EXPECT_EQ(0u, qvs::StringsTable::parse("").size());
}

TEST(CloudStringsTable, RejectsBrokenInputWithItsLine) {
    const struct {
        std::string text, message;
    } cases[] = {
        {"\"a\" = \"b\"", "Malformed strings file at line 1: ';' expected"},
        {"\n\n\"a\" = \"b", "Malformed strings file at line 3: unterminated string"},
        {"/* open", "Malformed strings file at line 1: unterminated comment"},
        {"= \"b\";", "Malformed strings file at line 1: string expected"},
        {"\"a\" = \"\\U12\";", "Malformed strings file at line 1: four hexadecimal digits expected after \\U"},
        {"\"a\" = \"\\UD800\";", "Malformed strings file at line 1: surrogate in \\U escape"},
        {std::string("\xFF\xFE\x00\xD8", 4), "Malformed strings file at line 1: bad UTF-16 text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, iotest::errorOf<qvs::Exception>([&] { qvs::StringsTable::parse(c.text); })) << c.text;
}

TEST(CloudApplication, DeviceFactsAndTheMissingAnalyticsSdk) {
    EXPECT_EQ("wifi", Application::getNetworkType());
    EXPECT_EQ("Apple", Application::getDefaultDistributionChannel());
    EXPECT_TRUE(Application::isUserAgentSupported());
    // The variable overrides the user agent while it is set; once it is removed, a non-empty one
    // must still come back.
    setenv(Application::USER_AGENT_VARIABLE, "UA/1", 1);
    EXPECT_EQ("UA/1", Application::getUserAgent());
    unsetenv(Application::USER_AGENT_VARIABLE);
    EXPECT_FALSE(Application::getUserAgent().empty());
    EXPECT_NE("", Application::formatDate(1767225600.0));

    iotest::LogCapture engine;
    Application::startFlurrySession("KEY-123");
    // An ASSERT, since the lines below index the first record and must not run when there is none.
    ASSERT_EQ(1u, engine.records.size());
    EXPECT_EQ("Fail to start session, Flurry library is missing", engine.records[0].message);
    EXPECT_EQ("Flurry", engine.records[0].tag);
    EXPECT_EQ(lang::log::ERROR, engine.records[0].level);
    std::string started;
    // Registration under this name is what the next start call finds; the key is handed to the
    // function unchanged.
    Application::registerAnalyticsSdk("FlurrySdk", [&](const std::string& key) { started = key; });
    Application::startFlurrySession("KEY-123");
    EXPECT_EQ("KEY-123", started);
    // Still the one record from the first attempt: a start that finds its SDK does not log the
    // failure again.
    EXPECT_EQ(1u, engine.records.size());
    // The registered function refers to the local variable started, so it is replaced before that
    // variable goes out of scope.
    Application::registerAnalyticsSdk("FlurrySdk", nullptr);
}

}  // namespace
