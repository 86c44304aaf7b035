// The prompt's decision, the answers and opening the store.
#include <apprater/AppRater.h>

#include <cmath>
#include <map>
#include <vector>

#include <apprater/detail/State.h>
#include <device/DeviceProfile.h>
#include <lang/Analytics.h>
#include <lang/Clock.h>
#include <lang/Format.h>
#include <pf/AppStoreLauncher.h>
#include <pf/AppVersion.h>

namespace apprater {
namespace detail {

// Decides from registry counters and flags whether to ask for a rating, and carries out the
// player's answer. A check stores the config, counts itself and then evaluates the thresholds; an
// answer restamps the time, sets one flag and, on yes, runs the opener kept in the shared state.
// The opener tries the store variants in order and reports through the stored callback, which page
// events may call again later. The config must have been kept by a check before the store is
// opened, because the application id comes from it.
State& state() {
    static State s;
    return s;
}

double now() { return std::floor(lang::clock::wallSeconds()); }

}  // namespace detail

namespace {

constexpr double SECONDS_PER_DAY = 86400.0;

void recordFlags(int response) {
    if (response == ANSWER_NO) {
        setBool("userHasDeclined", true);
    } else if (response == ANSWER_YES) {
        // The flag is written before the store is tried, so a yes counts as rated even when no
        // variant launches.
        setBool("userHasRated", true);
        if (detail::state().storeOpener) detail::state().storeOpener();
    } else {
        setBool("userPromptedLater", true);
        // Together with the time the callers have just stamped, this restarts both the use and the
        // day count for the repeat thresholds.
        setInt("tryCount", 0);
    }
}

}  // namespace

bool isSupported() { return true; }

std::string majorMinor(const std::string& version) {
    const size_t first = version.find('.');
    if (first == std::string::npos) return version;
    const size_t second = version.find('.', first + 1);
    return second == std::string::npos ? version : version.substr(0, second);
}

void countLaunch() {
    const int tries = getInt("tryCount", 0);
    const double stored = getDouble("storedTime", 0.0);
    const double t = detail::now();
    // 0.0 doubles as "never stored". A time ahead of the clock would make the elapsed days
    // negative and hold the prompt back until the clock caught up, so it is replaced too.
    if (stored == 0.0 || stored > t) setDouble("storedTime", t);
    setInt("tryCount", tries + 1);
}

bool check(const Config& config) {
    detail::state().config = config;
    countLaunch();
    return shouldPrompt();
}

bool shouldPrompt() {
    if (detail::state().promptShowing) return false;
    bool declined = getBool("userHasDeclined", false);
    bool rated = getBool("userHasRated", false);
    bool later = getBool("userPromptedLater", false);
    int tries = getInt("tryCount", 0);
    const double t = detail::now();
    // A missing time defaults to now, which gives 0 elapsed days.
    const double stored = getDouble("storedTime", t);
    double days = (t - stored) / SECONDS_PER_DAY;

    if (pf::isAppVersionAvailable()) {
        const std::string old = getString("versionString", std::string());
        const std::string current = pf::getAppVersion();
        if (old != current) setString("versionString", current);
        // An empty old version means nothing was recorded yet, so existing answers stay. From
        // "1.4.2" to "1.4.10" both sides give "1.4" and nothing changes; "1.5" differs and starts
        // over.
        if (!majorMinor(old).empty() && majorMinor(old) != majorMinor(current)) {
            setBool("userHasDeclined", false);
            setBool("userHasRated", false);
            setBool("userPromptedLater", false);
            setInt("tryCount", 0);
            setDouble("storedTime", t);
            declined = rated = later = false;
            // The locals must follow the registry, since the decision below uses them. The check
            // that notices the new version is thereby not counted.
            tries = 0;
            days = 0;
        }
    }
    // Tested only after the version step, so that a new major or minor version can lift an earlier
    // no.
    if (declined) return false;
    const Config& c = detail::state().config;
    const int uses = later ? c.usesUntilRepeatPrompt : c.usesUntilPrompt;
    const double daysNeeded = later ? c.daysUntilRepeatPrompt : c.daysUntilPrompt;
    return !rated && tries >= uses && days >= daysNeeded;
}

void answer(int response, const std::function<void(int)>& storeResult) {
    detail::state().storeResult = storeResult;
    // Must be set before the answer is recorded, because a yes runs the opener from within
    // recordFlags.
    detail::state().storeOpener = &openStore;
    recordAnswer(response);
}

void recordAnswer(int response) {
    setDouble("storedTime", detail::now());
    recordFlags(response);
}

void openStore() {
    detail::State& s = detail::state();
    std::vector<int> variants;
    // System 7.1 tries the product page and then the URL; 8.0 goes straight to the URL.
    if (s.config.skipProductPage == 0 && pf::compareVersions(platform::currentDevice().systemVersion, "8.0") < 0)
        variants.push_back(pf::AppStoreLauncher::VARIANT_PRODUCT_PAGE);
    variants.push_back(pf::AppStoreLauncher::VARIANT_URL);
    int launched = 0;
    for (int v : variants) {
        try {
            if (pf::AppStoreLauncher::isSupported(v) &&
                pf::AppStoreLauncher::launch(s.config.appId, v, true, &s.storeListener)) {
                launched = v;
                break;
            }
        } catch (...) {
            // The next variant is tried.
        }
    }
    // A launched URL ends without any report to the callback.
    if (launched == pf::AppStoreLauncher::VARIANT_URL) return;
    // A copy: the callback may answer again and replace it.
    const std::function<void(int)> result = s.storeResult;
    if (!result) return;
    result(launched == pf::AppStoreLauncher::VARIANT_PRODUCT_PAGE ? 0 : 1);
}

void recordAlertAnswer(int response) {
    detail::State& s = detail::state();
    setDouble("storedTime", detail::now());
    const int count = getInt("promptCount", 0) + 1;
    setInt("promptCount", count);
    std::map<std::string, std::string> params;
    params["times_seen"] = lang::Format("{0}", count).toString();
    params["app_rating_launched"] = response == ANSWER_YES ? "1" : "0";
    params["answer"] = response == ANSWER_YES ? "YES" : response == ANSWER_NO ? "NO" : "LATER";
    params["shown_because"] = s.reason;
    lang::analytics::analyticsEvent("AppRater", params);
    s.storeOpener = &openStore;
    recordFlags(response);
    const std::function<void(int)> callback = s.alertAnswer;
    if (callback) callback(response);
    // Cleared after the callback, so a prompt marked as showing still blocks shouldPrompt while
    // the callback runs.
    s.promptShowing = false;
}

AppraterAlertBoxListener& alertBoxListener() { return detail::state().alertListener; }

void AppraterAlertBoxListener::onAlertBoxButtonClicked(pf::AlertBox*, int result) {
    const int response = result == 10 ? ANSWER_YES : result == 9 ? ANSWER_NO : ANSWER_LATER;
    recordAlertAnswer(response);
}

// Arrives after openStore has already reported 0 for the launch, so one answer can give its
// callback 0 and then 1.
void AppraterLaunchStoreListener::onStoreFailed() {
    const std::function<void(int)> result = detail::state().storeResult;
    if (result) result(1);
}

void AppraterLaunchStoreListener::onStoreOpened() {
    const std::function<void(int)> result = detail::state().storeResult;
    if (result) result(0);
}

}  // namespace apprater
