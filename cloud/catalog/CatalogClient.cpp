/*
 * Asks the cloud for the products of a bundle and turns the JSON answer into CatalogProduct
 * values. CatalogClient::load sends the request through the shared service, readProducts parses a
 * 200 answer, and clientDataText flattens the free-form client data. Each outcome ends in one of
 * the two callbacks, failures with a kind number.
 */
#include <catalog/CatalogClient.h>

#include <core/Exception.h>
#include <core/ServiceRequest.h>
#include <payment/CommerceEndpoints.h>
#include <util/JSON.h>

namespace qvs {
namespace catalog {

// A string loses its JSON quotes, while {"a":1} stays JSON text.
std::string clientDataText(const util::JSON& value) {
    if (value.type() == util::JSON::Type::String) return value.asString();
    return value.toString();
}

std::vector<CatalogProduct> readProducts(const std::string& body) {
    try {
        const util::JSON root = util::JSON::parse(body);
        std::vector<CatalogProduct> out;
        for (const util::JSON& p : root.getArray("products")) {
            CatalogProduct c;
            c.productId = p.getString("productId");
            c.token = p.getString("token");
            // Client data is optional; productId and token are not.
            if (const util::JSON* data = p.tryGet("clientData")) c.clientData = clientDataText(*data);
            out.push_back(c);
        }
        return out;
    } catch (const lang::Exception& e) {
        throw Exception(lang::Format("Catalog: unreadable answer: {0}", e.what()), 3);
    }
}

CatalogClient::CatalogClient(core::AsyncServiceBase& service, const std::weak_ptr<IdentitySessionBase>& identity)
    : service_(service), identity_(identity) {}

void CatalogClient::load(int backend, const std::string& bundleId, const OnLoaded& onLoaded,
                         const OnFailed& onFailed) {
    const payment::CommerceEndpoint& e = payment::endpoints::CATALOG_PRODUCTS;
    ServiceRequest request(e.service, e.version, e.requestPath(), true);
    request.addParameter({"backend", std::to_string(backend)});
    request.addParameter({"bundleId", bundleId});
    service_.httpGet(
        identity_, request,
        [onLoaded, onFailed](const net::HttpResponse&& response) {
            if (response.statusCode != 200) {
                // A 404 gives kind 4 and a 503 kind 0; so does an unexpected 204.
                onFailed(response.statusCode >= 400 && response.statusCode < 500 ? 4 : 0, response.body);
                return;
            }
            std::vector<CatalogProduct> products;
            try {
                products = readProducts(response.body);
            } catch (const Exception& x) {
                onFailed(3, x.what());
                return;
            }
            // Called outside the try block, so an exception from the callback is not reported as
            // an unreadable answer.
            onLoaded(products);
        },
        [onFailed](const net::HttpError&& error) { onFailed(0, error.message); }, false);
}

}  // namespace catalog
}  // namespace qvs
