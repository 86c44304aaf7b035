// Where the store's pages are: hosts, the web address that product links begin
// with, and the affiliate token appended to store links. Settings, process-wide,
// with the values below as defaults; the start-up code or a test may replace them.
#pragma once

#include <string>

namespace pf {

struct StoreSettings {
    std::string scheme = "itms-apps";
    std::string host = "apps.store.example";         // systems 7.0 and later
    std::string olderHost = "legacy.store.example";  // systems before 7.0
    // Product links that pf::extractProductId takes apart begin with
    // "http://" + webHost + "/".
    std::string webHost = "store.example";
    // 6 letters and digits; "" leaves "at=" empty.
    std::string affiliateToken = defaultAffiliateToken();

    static const StoreSettings& current();
    static void setCurrent(const StoreSettings& settings);
    // The default token, assembled from its two halves at run time.
    static std::string defaultAffiliateToken();
};

}  // namespace pf
