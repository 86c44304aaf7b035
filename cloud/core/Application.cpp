// Platform queries over the device profile, the locale, the bundle and the stand-ins.
#include <core/Application.h>

#include <core/StringsTable.h>
#include <core/detail/Language.h>

#include <adid/AdvertisingIdentifier.h>
#include <bundle/BundleInfo.h>
#include <device/DeviceProfile.h>
#include <io/AppFolders.h>
#include <lang/Log.h>
#include <pf/DeviceInfo.h>
#include <pf/Locale.h>

#include <ifaddrs.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace qvs {

namespace {

// Two locks with a fixed order: loadLock first, then lock. The loader takes lock itself while
// getLocalizedString holds loadLock, so one mutex for both would block its own thread.
struct Localisation {
    std::mutex lock;  // guards the members below
    std::string language;
    bool hasTable = false;
    StringsTable table;
    std::mutex loadLock;  // held while the first lookup loads the table
    bool loadAttempted = false;  // guarded by loadLock
};

Localisation& localisation() {
    static Localisation* l = new Localisation();  // lives until exit
    return *l;
}

struct Sdks {
    std::mutex lock;
    std::map<std::string, Application::SdkSessionStarter> byName;
};

Sdks& sdks() {
    // Never destroyed, so code that still runs while the process exits can use it.
    static Sdks* s = new Sdks();
    return *s;
}

std::string firstPreferredTag() {
    const std::vector<std::string> tags = pf::Locale::preferredLanguages();
    return tags.empty() ? std::string() : tags.front();
}

// Rounds to the nearest pixel, halves upwards: 333.5 points at scale 1 give 334.
int scaled(float points, float scale) { return static_cast<int>(std::floor(points * scale + 0.5f)); }

}  // namespace

// A loaded bundle's language wins over the device's list. The lock is released before the other
// lookups are made.
std::string Application::getPreferredLanguage() {
    std::string start;
    {
        Localisation& l = localisation();
        std::lock_guard<std::mutex> guard(l.lock);
        start = l.language;
    }
    if (start.empty()) start = firstPreferredTag();
    return detail::cloudLanguage(start, platform::currentDevice().systemVersion);
}

void Application::loadLanguageBundle(const std::string& language) {
    // Only "" and "auto" are converted to folder form; any other value is used as the folder name
    // unchanged, so "pt" reads zimbudata/pt.lproj/Localizable.strings.
    const std::string chosen =
        (language.empty() || language == "auto") ? detail::folderLanguage(getPreferredLanguage()) : language;
    const std::string path = io::getBundlePath() + "zimbudata/" + chosen + ".lproj/Localizable.strings";
    bool found = false;
    StringsTable table;
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::stringstream bytes;
        bytes << in.rdbuf();
        try {
            table = StringsTable::parse(bytes.str());
            found = true;
        } catch (const std::exception& e) {
            // A table that cannot be parsed is logged, a missing file is not. Both count as not
            // found.
            lang::log::log("Application", "core/Application", "loadLanguageBundle", __LINE__, lang::log::ERROR,
                           "Localisation table %s not read: %s", path.c_str(), e.what());
        }
    }
    Localisation& l = localisation();
    std::lock_guard<std::mutex> guard(l.lock);
    // The language is kept even without a table, so getPreferredLanguage follows the choice. The
    // old table is always replaced, so no texts of the previous language remain. File reading is
    // done by now, which keeps the lock short.
    l.language = chosen;
    l.hasTable = found;
    l.table = found ? table : StringsTable();
}

std::string Application::getLocalizedString(const std::string& key, const std::string& fallback) {
    Localisation& l = localisation();
    {
        // Other threads wait here until the first load is done, so none sees the fallback too
        // early. The attempt is recorded even if no table was found, which spares later lookups
        // the file access.
        std::lock_guard<std::mutex> once(l.loadLock);
        if (!l.loadAttempted) {
            loadLanguageBundle("");
            l.loadAttempted = true;
        }
    }
    std::lock_guard<std::mutex> guard(l.lock);
    return l.hasTable ? l.table.get(key, fallback) : fallback;
}

void Application::resetLanguageBundle() {
    Localisation& l = localisation();
    // Same lock order as getLocalizedString. The language must be cleared too, or the next load
    // would start from it instead of the device's language.
    std::lock_guard<std::mutex> once(l.loadLock);
    l.loadAttempted = false;
    std::lock_guard<std::mutex> guard(l.lock);
    l.language.clear();
    l.hasTable = false;
    l.table = StringsTable();
}

std::string Application::getLocale() { return firstPreferredTag(); }

std::string Application::formatDate(double seconds) {
    // floor matters before 1970: -0.5 becomes -1, where a plain cast would give 0.
    const time_t t = static_cast<time_t>(std::floor(seconds));
    struct tm local;
    if (!localtime_r(&t, &local)) return "";
    char text[64];
    // %e and %l pad with a space, so single digits give texts like "Jan  5, 2024,  3:07 PM".
    const size_t n = std::strftime(text, sizeof text, "%b %e, %Y, %l:%M %p", &local);
    return std::string(text, n);
}

std::string Application::getNetworkType() {
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "";
    freeifaddrs(list);
    return "wifi";
}

bool Application::isAdvertisingTrackingEnabled() { return platform::AdvertisingIdentifier::isTrackingEnabled(); }
std::string Application::getAdvertisingId() { return platform::AdvertisingIdentifier::get(); }
std::string Application::getBundleId() { return platform::BundleInfo::loadMain().identifier(); }

std::string Application::getUserAgent() {
    const char* setting = std::getenv(USER_AGENT_VARIABLE);
    // A variable that is set but empty counts as not set.
    return setting && *setting ? setting : "Mozilla/5.0 (X11; Linux) Plumora";
}

int Application::getScreenWidth() {
    const platform::DeviceProfile& d = platform::currentDevice();
    const bool landscape = d.statusBarOrientation == platform::ORIENTATION_LANDSCAPE_LEFT ||
                           d.statusBarOrientation == platform::ORIENTATION_LANDSCAPE_RIGHT;
    const float w = d.widthPoints(), h = d.heightPoints();
    // With 375 x 667 points at scale 2, portrait gives 750 and landscape 1334. Taking the larger
    // side instead of swapping keeps a profile that is already wide correct.
    return scaled(landscape ? std::max(w, h) : w, d.scale);
}

int Application::getScreenHeight() {
    const platform::DeviceProfile& d = platform::currentDevice();
    const bool landscape = d.statusBarOrientation == platform::ORIENTATION_LANDSCAPE_LEFT ||
                           d.statusBarOrientation == platform::ORIENTATION_LANDSCAPE_RIGHT;
    const float w = d.widthPoints(), h = d.heightPoints();
    // The counterpart of getScreenWidth: the same profile gives 1334 in portrait and 750 in
    // landscape.
    return scaled(landscape ? std::min(w, h) : h, d.scale);
}

int Application::getScreenDpi() { return pf::DeviceInfo().getScreenDPI(); }

void Application::registerAnalyticsSdk(const std::string& name, SdkSessionStarter starter) {
    Sdks& s = sdks();
    std::lock_guard<std::mutex> guard(s.lock);
    // A second registration under the same name replaces the first.
    s.byName[name] = std::move(starter);
}

void Application::startFlurrySession(const std::string& apiKey) {
    SdkSessionStarter starter;
    {
        Sdks& s = sdks();
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.byName.find("FlurrySdk");
        // Copied under the lock and called after it is released, so a starter may itself register
        // an SDK without blocking. An empty starter is treated as missing.
        if (it != s.byName.end()) starter = it->second;
    }
    if (starter) {
        starter(apiKey);
        return;
    }
    lang::log::log("Flurry", "core/ios/Application_iOS", "startFlurrySession", __LINE__, lang::log::ERROR,
                   "Fail to start session, Flurry library is missing");
}

}  // namespace qvs
