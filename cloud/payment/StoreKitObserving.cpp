/*
 * Forwards to TransactionQueue::start(), which creates and registers a queue only when none
 * exists.
 */
#include <payment/StoreKitObserving.h>

#include <payment/TransactionQueue.h>

namespace qvs {
namespace payment {

void startStoreKitObserving(const std::string&, const std::string&) { TransactionQueue::start(); }

}  // namespace payment
}  // namespace qvs
