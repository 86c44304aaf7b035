// The commerce endpoints, read by the client and by the local server alike so
// the two cannot drift apart: service, version and path below "apps/<appId>/".
// Paths ending in '/' take an argument (a reward rule id, URL-encoded), optionally
// followed by a suffix.
#pragma once

#include <string>

namespace qvs {
namespace payment {

struct CommerceEndpoint {
    const char* method;
    const char* service;
    const char* version;
    const char* path;
    const char* suffix;  // after the argument; "" when none

    // "/<service>/<version>/apps/<appId>/<path><argument><suffix>": the path a
    // server sees.
    std::string serverPath(const std::string& appId, const std::string& argument = "") const {
        return std::string("/") + service + "/" + version + "/apps/" + appId + "/" + path + argument + suffix;
    }
    // "<path><argument><suffix>": the path of the client's service request.
    std::string requestPath(const std::string& argument = "") const { return path + argument + suffix; }
};

namespace endpoints {

// C1: the products of the catalog; query "backend" and "bundleId".
constexpr CommerceEndpoint CATALOG_PRODUCTS{"GET", "catalog", "1", "products", ""};
// C2: a store receipt to verify and credit.
constexpr CommerceEndpoint PURCHASE{"POST", "wallet", "1", "paymentBroker/purchase", ""};
// C3: the account's vouchers.
constexpr CommerceEndpoint VOUCHERS{"GET", "wallet", "1", "vouchers", ""};
// C4: consume one voucher.
constexpr CommerceEndpoint CONSUME_VOUCHER{"POST", "wallet", "1", "vouchers/consume", ""};
// C5: redeem a code.
constexpr CommerceEndpoint REDEEM_CODE{"POST", "wallet", "1", "codes/redeem", ""};
// C6: whether a reward rule is available.
constexpr CommerceEndpoint VERIFY_REWARD{"GET", "wallet", "1", "rewards/", ""};
// C7: a granted reward.
constexpr CommerceEndpoint REPORT_REWARD{"POST", "wallet", "1", "rewards/", "/report"};

}  // namespace endpoints
}  // namespace payment
}  // namespace qvs
