// Opens the application's page or its review page in the store: by URL (variant
// 3, leaving the application) or as the product page inside it (variant 2).
#pragma once

#include <string>

#include <pf/StoreListener.h>

namespace pf {

class AppStoreLauncher {
public:
    enum Variant { VARIANT_PRODUCT_PAGE = 2, VARIANT_URL = 3 };

    // 3: always; 2: when the product page exists; anything else: false.
    static bool isSupported(int storeVariant);
    // True when started. Throws lang::Exception ("AppStoreLauncher does not support
    // this storeVariant") for an unsupported variant. listener: not owned, may be null.
    static bool launch(const std::string& appId, int storeVariant, bool review, StoreListener* listener);

    // The variant-3 URL for the current device's system version.
    static std::string storeURL(const std::string& appId, bool review);
    // The same for a given system version text ("7.0.3", "8.0").
    static std::string storeURL(const std::string& appId, bool review, const std::string& systemVersion);
};

}  // namespace pf
