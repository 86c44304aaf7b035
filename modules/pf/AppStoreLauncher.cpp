// Store links by system version, and the two ways of showing the store.
#include <pf/AppStoreLauncher.h>

#include <cstdlib>

#include <device/DeviceProfile.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <pf/Launcher.h>
#include <pf/ProductPage.h>
#include <pf/StoreSettings.h>

namespace pf {
namespace {

// Numeric comparison of dotted versions ("7.0.3" against "7.1"); missing parts are 0.
int compareVersions(const std::string& a, const std::string& b) {
    const char* pa = a.c_str();
    const char* pb = b.c_str();
    while (*pa || *pb) {
        char* end = nullptr;
        const unsigned long va = std::strtoul(pa, &end, 10);
        pa = end;
        const unsigned long vb = std::strtoul(pb, &end, 10);
        pb = end;
        if (va != vb) return va < vb ? -1 : 1;
        // Skip the separator (or anything that is not a digit) before the next part.
        while (*pa && (*pa < '0' || *pa > '9')) ++pa;
        while (*pb && (*pb < '0' || *pb > '9')) ++pb;
    }
    return 0;
}

}  // namespace

bool AppStoreLauncher::isSupported(int storeVariant) {
    if (storeVariant == VARIANT_URL) return true;
    if (storeVariant == VARIANT_PRODUCT_PAGE) return isProductPageSupported();
    return false;
}

std::string AppStoreLauncher::storeURL(const std::string& appId, bool review) {
    return storeURL(appId, review, platform::currentDevice().systemVersion);
}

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
        separator = "?";
    }
    return url + appId + separator + "mt=8&at=" + s.affiliateToken;
}

bool AppStoreLauncher::launch(const std::string& appId, int storeVariant, bool review, StoreListener* listener) {
    if (storeVariant == VARIANT_URL) {
        lang::Ptr<Launcher> launcher(new Launcher());
        launcher->openURL(storeURL(appId, review));
        return true;
    }
    if (storeVariant == VARIANT_PRODUCT_PAGE && isProductPageSupported()) {
        showProductInStore(appId, listener);
        return true;
    }
    throw lang::Exception(lang::Format("AppStoreLauncher does not support this storeVariant"));
}

}  // namespace pf
