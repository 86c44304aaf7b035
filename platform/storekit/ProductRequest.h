// Stand-in for the store's product request: asks for products by id and answers
// later, on the main thread through the default event processor, with the
// localised titles and prices of the known ids and the unknown ids as invalid.
// Tests script the products the store sells and make the next request fail.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct StoreProduct {
    std::string productId;
    std::string localizedTitle;
    std::string localizedPrice;  // price with currency, as the store shows it
};

class ProductRequest {
public:
    // error is empty on success; then products are in the order asked.
    using Completion = std::function<void(const std::vector<StoreProduct>& products,
                                          const std::vector<std::string>& invalidIds, const std::string& error)>;

    // Main thread. The completion runs at a later pump, exactly once.
    static void start(const std::vector<std::string>& productIds, const Completion& completion);

    // Script: the store's products (replaces), and the failure of the next request.
    static void setProducts(const std::vector<StoreProduct>& products);
    static void failNextRequest(const std::string& error);
    static void resetScript();
};

}  // namespace platform
