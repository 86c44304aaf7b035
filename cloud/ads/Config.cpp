/*
 * Holds the form fields that ad requests share: device and screen data, installed apps, custom
 * parameters and session figures. The constructor fills the common form, and a refresh of the app
 * list later marks the config ready. prepareCustomParameters merges in the device parameters
 * before a request, then getRequestParameters copies the form and adds the session fields. lock_
 * guards each object's data, while the device parameters are shared by the process under their own
 * lock.
 */
#include <ads/Config.h>

#include <ads/AdsRequest.h>
#include <ads/InstallTracker.h>
#include <core/Application.h>
#include <core/Exception.h>
#include <core/Utils.h>
#include <lang/Clock.h>
#include <lang/Log.h>
#include <pf/DeviceInfo.h>
#include <util/JSON.h>

namespace qvs {
namespace ads {

namespace {

const char* TAG = "Ads/Config";
const char* SDK_VERSION = "4.5.2";

std::recursive_mutex& deviceLock() {
    static std::recursive_mutex m;
    return m;
}
std::map<std::string, std::string>& deviceParameters() {
    static std::map<std::string, std::string> m;
    return m;
}

}  // namespace

Config::Config(std::shared_ptr<IdentitySessionBase> identity, core::AsyncServiceBase& service,
               const std::function<void()>& onReady)
    : identity_(std::move(identity)), onReady_(onReady) {
    if (!identity_) {
        const char* message = "Identity cannot be null when creating Ads manager";
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "%s", message);
        throw Exception(message);
    }
    screenWidth_ = Application::getScreenWidth();
    screenHeight_ = Application::getScreenHeight();
    common_.add("did", Utils::getDeviceId());
    common_.add("mn", pf::DeviceInfo().getManufacturer());
    common_.add("sw", std::to_string(screenWidth_));
    common_.add("sh", std::to_string(screenHeight_));
    const std::string network = Application::getNetworkType();
    if (!network.empty()) common_.add("nt", network);
    common_.add("sdk", SDK_VERSION);
    tracker_.reset(new InstallTracker(identity_, service));
    common_.add("ia", tracker_->getInstalledApps());
    // Until this runs, requests carry the app list read above; set then replaces it. onReady_ is
    // called with lock_ held, so it may call back into this object on the same thread but must not
    // wait for another thread that needs the lock.
    tracker_->refreshInstalledAppsList([this](const std::string& apps) {
        std::lock_guard<std::recursive_mutex> g(lock_);
        common_.set("ia", apps);
        ready_ = true;
        if (onReady_) onReady_();
    });
}

Config::~Config() = default;

// Takes no lock itself; its callers hold lock_.
void Config::setCustomText() { common_.set("cs", util::JSON(custom_).toString()); }

void Config::setCustomParameters(const std::map<std::string, std::string>& params) {
    if (params.empty()) return;
    // Sent as JSON text with every ad request: parameters that are not UTF-8
    // could not be written, so they are refused here and the last ones stay.
    try {
        util::JSON(params).checkText();
    } catch (const util::JSON::NotUTF8& e) {
        lang::log::log("Ads/Config", __FILE__, "setCustomParameters", __LINE__, lang::log::WARNING,
                       "Custom parameters refused: %s", e.what());
        return;
    }
    std::lock_guard<std::recursive_mutex> g(lock_);
    // Once prepared, a new set starts again from the device parameters, so earlier custom ones
    // drop out. insert skips keys already there: a custom "ppi" never replaces the device's. The
    // device lock is taken inside lock_ here; taking them in the opposite order elsewhere could
    // deadlock.
    if (prepared_) custom_ = getDeviceParameters();
    custom_.insert(params.begin(), params.end());
    setCustomText();
}

void Config::prepareCustomParameters() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // The merge happens once per object; later changes come through setCustomParameters.
    if (prepared_) return;
    std::map<std::string, std::string> merged = getDeviceParameters();
    merged.insert(custom_.begin(), custom_.end());
    custom_ = merged;
    setCustomText();
    prepared_ = true;
}

// The placement name is ignored, so every placement gets the same fields. The caller owns the copy
// and can add to it freely.
FormData Config::getRequestParameters(const std::string&) const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    FormData form = common_;
    // -1 means no session has started, and "sd" is then left out. Whole seconds are sent: 2999 ms
    // gives 2.
    if (sessionStart_ != -1)
        form.add("sd", std::to_string((lang::currentTimeMillis() - sessionStart_) / 1000));
    form.add("si", std::to_string(directAds_));
    return form;
}

void Config::startSession() {
    const int64_t now = lang::currentTimeMillis();
    std::lock_guard<std::recursive_mutex> g(lock_);
    // Starting again restarts the clock and sets the direct ad count back to 1.
    sessionStart_ = now;
    directAds_ = 1;
}

bool Config::isSessionStarted() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return sessionStart_ != -1;
}

void Config::countDirectAd() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    ++directAds_;
}

bool Config::isReady() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return ready_;
}

std::map<std::string, std::string> Config::getDeviceParameters() {
    std::lock_guard<std::recursive_mutex> g(deviceLock());
    std::map<std::string, std::string>& m = deviceParameters();
    // Empty means not read yet. "advertisingTracking" and "ppi" are always set below, so one
    // reading fills the map, and a token source installed after that is not asked until
    // forgetDeviceParameters clears it.
    if (!m.empty()) return m;
    const std::string adId = Application::getAdvertisingId();
    if (!adId.empty()) m["advertisingId"] = adId;
    m["advertisingTracking"] = Application::isAdvertisingTrackingEnabled() ? "true" : "false";
    const std::string bundle = Application::getBundleId();
    if (!bundle.empty()) m["bundleId"] = bundle;
    m["ppi"] = std::to_string(Application::getScreenDpi());
    const std::string token = getFacebookBidderToken();
    if (!token.empty()) m["fbt"] = token;
    return m;
}

// The next getDeviceParameters reads the device afresh. Text already merged into a prepared Config
// stays until its next setCustomParameters.
void Config::forgetDeviceParameters() {
    std::lock_guard<std::recursive_mutex> g(deviceLock());
    deviceParameters().clear();
}

std::string Config::getSdkVersion() { return SDK_VERSION; }

}  // namespace ads
}  // namespace qvs
