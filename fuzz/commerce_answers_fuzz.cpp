// Fuzz target for the commerce answer readers, chosen by the first byte: 0 the
// catalog's products, 1 a purchase verdict, 2 the wallet's vouchers, 3 a
// voucher id (codes, rewards), 4 a reward's availability. Any text is read or
// refused as an unreadable answer (code 3); nothing else may escape.
#include <catalog/CatalogClient.h>
#include <core/Exception.h>
#include <util/JSON.h>
#include <wallet/WalletAnswers.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 5) {
        case 0: {
            const auto products = qvs::catalog::readProducts(text);
            if (products.size() != util::JSON::parse(text).getArray("products").size()) std::abort();
            break;
        }
        case 1: {
            const auto v = qvs::wallet::readPurchaseAnswer(text);
            if (v.status < qvs::payment::PURCHASE_SUCCEEDED || v.status > qvs::payment::PURCHASE_REFUNDED) std::abort();
            break;
        }
        case 2: {
            const auto vouchers = qvs::wallet::readVouchers(text);
            if (vouchers.size() != util::JSON::parse(text).getArray("vouchers").size()) std::abort();
            break;
        }
        case 3: qvs::wallet::readVoucherId(text); break;
        default: qvs::wallet::readReward(text); break;
        }
    } catch (const qvs::Exception& e) {
        if (e.getCode() != 3) std::abort();
    }
    return 0;
}
