// The product catalog of the cloud (its ids, tokens and client data) and the
// reader of its answer. Requests go through the payment service's worker; the
// callbacks run on that worker thread, the caller posts them on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <core/AsyncServiceBase.h>

namespace qvs {
namespace catalog {

struct CatalogProduct {
    std::string productId;
    std::string token;       // handed back with a purchase of the product
    std::string clientData;  // compact JSON text; a string member as it is; "" when absent
};

// {"products": [{"productId", "token", "clientData"?}]}; throws qvs::Exception
// (code 3) for an answer of another shape.
std::vector<CatalogProduct> readProducts(const std::string& body);

// The compact text of a client-data value: a string as it is, anything else as JSON.
std::string clientDataText(const util::JSON& value);

class CatalogClient {
public:
    using OnLoaded = std::function<void(const std::vector<CatalogProduct>& products)>;
    // kind: 0 transport, 3 unreadable, 4 refused (message: the body)
    using OnFailed = std::function<void(int kind, const std::string& message)>;

    CatalogClient(core::AsyncServiceBase& service, const std::weak_ptr<IdentitySessionBase>& identity);

    // One of the two callbacks, once, on the service's worker thread.
    void load(int backend, const std::string& bundleId, const OnLoaded& onLoaded, const OnFailed& onFailed);

private:
    core::AsyncServiceBase& service_;
    std::weak_ptr<IdentitySessionBase> identity_;
};

}  // namespace catalog
}  // namespace qvs
