// Readers of the wallet's answers. Each throws qvs::Exception with code 3 for an
// answer of another shape (a missing member or one of another type); members
// they do not know are ignored.
#pragma once

#include <string>
#include <vector>

#include <payment/TransactionStatus.h>

namespace qvs {
namespace wallet {

struct VoucherRecord {
    std::string id;
    std::string productId;
    bool consumable = false;
    std::string clientData;  // compact JSON text; a string as it is; "" when absent
    int sourceType = 0;      // passed through as the server sends it
    std::string sourceId;
};

struct PurchaseVerdict {
    payment::TransactionStatus status = payment::PURCHASE_FAILED;
    std::string receiptId;
};

struct RewardState {
    std::string id;
    double nextAvailability = 0;  // seconds; 0 or less: available now
};

// {"status", "receiptId"}; a status name we do not know is FAILED.
PurchaseVerdict readPurchaseAnswer(const std::string& body);
// {"vouchers": [{"id", "productId", "consumable", "clientData"?, "sourceType", "sourceId"}]}
std::vector<VoucherRecord> readVouchers(const std::string& body);
// {"voucherId"}
std::string readVoucherId(const std::string& body);
// {"id", "nextAvailability"}
RewardState readReward(const std::string& body);

}  // namespace wallet
}  // namespace qvs
