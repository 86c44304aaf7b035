// What every ad request carries besides its placement's own fields: the common
// parameters (device, screen, network, SDK version, installed games), the custom
// parameters sent as "cs" (the device's advertising parameters with the game's),
// and the ad session's "sd" and "si". Shared by the ad manager and every
// requester; ready once the install tracker's first refresh has completed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <core/FormData.h>

namespace qvs {

class IdentitySessionBase;

namespace core {
class AsyncServiceBase;
}

namespace ads {

class InstallTracker;

class Config {
public:
    // Main thread. Throws qvs::Exception for an empty identity. service (the ad
    // manager's) outlives the config; onReady runs on the main thread with the
    // config's lock held, so it may call back into the config.
    Config(std::shared_ptr<IdentitySessionBase> identity, core::AsyncServiceBase& service,
           const std::function<void()>& onReady);
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Parameters whose text is not UTF-8 are refused whole (a WARNING).
    void setCustomParameters(const std::map<std::string, std::string>& params);
    // Folds the device parameters into the custom ones; only the first call works.
    void prepareCustomParameters();
    FormData getRequestParameters(const std::string& placement) const;

    void startSession();
    bool isSessionStarted() const;
    // Any thread (the requesters' answers count on the worker).
    void countDirectAd();
    bool isReady() const;

    std::shared_ptr<IdentitySessionBase> getIdentity() const { return identity_; }
    int getScreenWidth() const { return screenWidth_; }
    int getScreenHeight() const { return screenHeight_; }

    // Process-wide, filled on first use: "advertisingId", "advertisingTracking",
    // "bundleId", "ppi", "fbt" (empty values left out). Any thread.
    static std::map<std::string, std::string> getDeviceParameters();
    // Tests: the next getDeviceParameters reads the platform again.
    static void forgetDeviceParameters();
    static std::string getSdkVersion();

private:
    void setCustomText();

    std::shared_ptr<IdentitySessionBase> identity_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    int64_t sessionStart_ = -1;  // ms since boot; -1 before the first session
    int directAds_ = 1;
    FormData common_;
    std::map<std::string, std::string> custom_;
    bool prepared_ = false;
    bool ready_ = false;
    mutable std::recursive_mutex lock_;  // guards the fields above but identity and screen
    std::unique_ptr<InstallTracker> tracker_;
    std::function<void()> onReady_;
};

}  // namespace ads
}  // namespace qvs
