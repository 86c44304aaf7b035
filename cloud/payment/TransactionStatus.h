// The status of a purchase transaction as the payment service reports it.
#pragma once

#include <string>

namespace qvs {
namespace payment {

enum TransactionStatus {
    PURCHASE_SUCCEEDED = 0,
    PURCHASE_FAILED = 1,
    PURCHASE_CANCELED = 2,
    PURCHASE_PENDING = 3,
    PURCHASE_RESTORED = 4,
    PURCHASE_WAITING = 5,
    PURCHASE_EXPIRED = 6,
    PURCHASE_REFUNDED = 7,
};

// A status after which the store transaction is finished and nothing more follows.
inline bool isFinalStatus(TransactionStatus s) { return s != PURCHASE_PENDING && s != PURCHASE_WAITING; }

}  // namespace payment
}  // namespace qvs
