/*
 * Answers product requests from one scripted catalogue kept in a function-local static. A request
 * settles its outcome at once from that script, then queues copies of it, so script changes made
 * before the next pump do not alter an answer already on its way. A scripted failure is used up by
 * the next request and leaves both the product list and the invalid list empty.
 */
#include <storekit/ProductRequest.h>

#include <lang/EventProcessor.h>

namespace platform {
namespace {

struct Script {
    std::vector<StoreProduct> products;
    std::string nextError;
};

Script& script() {
    static Script s;
    return s;
}

}  // namespace

void ProductRequest::start(const std::vector<std::string>& productIds, const Completion& completion) {
    std::vector<StoreProduct> found;
    std::vector<std::string> invalid;
    const std::string error = script().nextError;
    script().nextError.clear();
    if (error.empty()) {
        // The ids drive the outer loop, which gives the order asked; an id asked twice is answered
        // twice.
        for (const std::string& id : productIds) {
            bool known = false;
            for (const StoreProduct& p : script().products) {
                if (p.productId != id) continue;
                found.push_back(p);
                known = true;
                break;
            }
            if (!known) invalid.push_back(id);
        }
    }
    lang::event::EventProcessor::getDefault().enqueueFunction(
        0, [completion, found, invalid, error] { if (completion) completion(found, invalid, error); }, 0.0f);
}

void ProductRequest::setProducts(const std::vector<StoreProduct>& products) { script().products = products; }

void ProductRequest::failNextRequest(const std::string& error) {
    // The completion reads an empty error as success, so an empty text is replaced to keep the
    // request a failure.
    script().nextError = error.empty() ? std::string("product request failed") : error;
}

void ProductRequest::resetScript() { script() = Script(); }

}  // namespace platform
