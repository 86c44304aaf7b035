// The cloud client's platform queries: language and locale, localised texts from
// the bundle folder "zimbudata/<language>.lproj", dates, network type,
// advertising identifier, bundle id, user agent, screen and distribution channel.
// Stateless but for the localisation language and table, loaded once.
#pragma once

#include <functional>
#include <string>

namespace qvs {

class Application {
public:
    static constexpr const char* USER_AGENT_VARIABLE = "PLUMORA_USER_AGENT";

    // The device's (or the loaded bundle's) language as a cloud language code:
    // "en", "pt_BR", "zh_CN", "zh_TW", "sr-Latn", ...
    static std::string getPreferredLanguage();
    // "" or "auto": the preferred language in folder form ("pt", "zh-Hans", "zh-Hant").
    static void loadLanguageBundle(const std::string& language);
    // The bundle's "Localizable.strings" text of key; fallback without one.
    // Loads the bundle once, with the device language of that moment. Any thread.
    static std::string getLocalizedString(const std::string& key, const std::string& fallback);
    // The first preferred language tag ("en-US"); "" when there is none.
    static std::string getLocale();
    // Local date (medium) and time (short) of seconds since 1970; "" when none.
    static std::string formatDate(double seconds);
    // "wifi" whenever the interfaces can be read, else "".
    static std::string getNetworkType();
    static bool isAdvertisingTrackingEnabled();
    static std::string getAdvertisingId();
    static std::string getBundleId();
    static bool isUserAgentSupported() { return true; }
    // The setting PLUMORA_USER_AGENT, else the engine's own.
    static std::string getUserAgent();
    // Pixels of the current device profile, landscape swapping the sides. Main thread.
    static int getScreenWidth();
    static int getScreenHeight();
    static int getScreenDpi();
    static std::string getDefaultDistributionChannel() { return "Apple"; }
    // Starts the analytics SDK's session when an SDK named "FlurrySdk" is
    // registered; otherwise writes an ERROR line. The key is never logged.
    static void startFlurrySession(const std::string& apiKey);

    // The analytics SDKs known by name. Nothing in the engine registers one.
    using SdkSessionStarter = std::function<void(const std::string& apiKey)>;
    static void registerAnalyticsSdk(const std::string& name, SdkSessionStarter starter);

    // Tests: forgets the loaded language and table.
    static void resetLanguageBundle();
};

}  // namespace qvs
