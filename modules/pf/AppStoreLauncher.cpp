// Store links by system version, and the two ways of showing the store.
#include <pf/AppStoreLauncher.h>

#include <device/DeviceProfile.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <launcher/UrlLauncher.h>
#include <pf/AppVersion.h>
#include <pf/Launcher.h>
#include <pf/ProductPage.h>
#include <pf/StoreSettings.h>

namespace pf {

// Shows an application in the store in one of two ways. For VARIANT_URL, launch opens the link
// that storeURL builds from StoreSettings and the device's system version. For
// VARIANT_PRODUCT_PAGE it calls showProductInStore, where review has no effect. Other values
// throw, so callers ask isSupported first.
bool AppStoreLauncher::isSupported(int storeVariant) {
    if (storeVariant == VARIANT_URL) return true;
    if (storeVariant == VARIANT_PRODUCT_PAGE) return isProductPageSupported();
    return false;
}

std::string AppStoreLauncher::storeURL(const std::string& appId, bool review) {
    return storeURL(appId, review, platform::currentDevice().systemVersion);
}

// The link has three forms. "6.1" gets the older host, with or without review. "8.0" with review
// gets the review page on the current host. "7.0.3" with review lies between 7.0 and 7.1 and gets
// the plain application page, as does any version from 7.0 on without review.
std::string AppStoreLauncher::storeURL(const std::string& appId, bool review, const std::string& systemVersion) {
    const StoreSettings& s = StoreSettings::current();
    const std::string prefix = s.scheme + "://";
    std::string url;
    std::string separator = "&";
    if (compareVersions(systemVersion, "7.0") < 0) {
        url = prefix + s.olderHost + "/WebObjects/MZStore.woa/wa/" +
              (review ? "viewContentsUserReviews?type=Purple+Software&id=" : "viewSoftware?id=");
    } else if (review && compareVersions(systemVersion, "7.1") >= 0) {
        url = prefix + s.host +
              "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?onlyLatestVersion=true&pageNumber=0&sortOrdering=1"
              "&type=Purple+Software&id=";
    } else {
        url = prefix + s.host + "/app/id";
        // This form has no query yet; the other two already contain a "?".
        separator = "?";
    }
    return url + appId + separator + "mt=8&at=" + s.affiliateToken;
}

bool AppStoreLauncher::launch(const std::string& appId, int storeVariant, bool review, StoreListener* listener) {
    if (storeVariant == VARIANT_URL) {
        // The store application is the system's handler of its scheme.
        platform::UrlLauncher::addOpenableURL(StoreSettings::current().scheme + "://");
        lang::Ptr<Launcher> launcher(new Launcher());
        launcher->openURL(storeURL(appId, review));
        return true;
    }
    if (storeVariant == VARIANT_PRODUCT_PAGE && isProductPageSupported()) {
        // The listener is used on this path only; the URL variant reports nothing to it.
        showProductInStore(appId, listener);
        return true;
    }
    throw lang::Exception(lang::Format("AppStoreLauncher does not support this storeVariant"));
}

}  // namespace pf
