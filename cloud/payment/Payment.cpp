/*
 * Passes the public payment calls on to Impl, so that users of Payment.h depend on neither its
 * members nor its headers. Callbacks are handed over unchanged and bring the results of started
 * operations, while the getters answer at once. What is decided here is small: an identity is
 * required, and the flags are a constant.
 */
#include <payment/Payment.h>

#include <core/Exception.h>
#include <payment/detail/PaymentImpl.h>

namespace qvs {

Payment::Payment(const std::shared_ptr<IdentitySessionBase>& identity, int backend, const std::string& bundleId,
                 const std::string&, bool useWallet) {
    // Checked before Impl is built, so the calls below can rely on impl_ being set.
    if (!identity) throw Exception("Payment: Identity is null.");
    impl_.reset(new Impl(identity, backend, bundleId, useWallet));
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header merely
// declares that class.
Payment::~Payment() = default;

void Payment::initialize(const OnText& onSuccess, const OnError& onError, const OnInfo& onPurchase) {
    impl_->initialize(onSuccess, onError, onPurchase);
}
void Payment::fetchCatalog(const OnText& onSuccess, const OnError& onError) { impl_->fetchCatalog(onSuccess, onError); }
bool Payment::isEnabled() const { return impl_->isEnabled(); }
// Purchases are restored only when asked.
int Payment::getFlags() const { return 2; }
std::vector<Payment::Product> Payment::getCatalog() const { return impl_->getCatalog(); }

int Payment::purchaseProduct(const Product& product, const OnInfo& onSuccess, const OnInfoError& onError,
                             std::string& transactionId, const OnInfo& onPurchase) {
    // Impl supplies both the result code and transactionId, which is written when the code is 0.
    return impl_->purchaseProduct(product, onSuccess, onError, transactionId, onPurchase);
}

void Payment::restorePurchases(const OnText& onSuccess, const OnError& onError, const OnInfo& onRestored) {
    impl_->restorePurchases(onSuccess, onError, onRestored);
}

void Payment::fetchWallet(const OnText& onSuccess, const OnError& onError) { impl_->fetchWallet(onSuccess, onError); }
std::vector<Payment::Voucher> Payment::getVouchers() const { return impl_->getVouchers(); }

void Payment::consumeVoucher(const Voucher& voucher, const OnText& onSuccess, const OnError& onError) {
    impl_->consumeVoucher(voucher, onSuccess, onError);
}
void Payment::redeemCode(const std::string& code, const OnCode& onSuccess, const OnError& onError) {
    impl_->redeemCode(code, onSuccess, onError);
}
void Payment::verifyReward(const std::string& ruleId, const OnReward& onSuccess, const OnError& onError) {
    impl_->verifyReward(ruleId, onSuccess, onError);
}
void Payment::reportReward(const std::string& ruleId, const OnText& onSuccess, const OnError& onError) {
    impl_->reportReward(ruleId, onSuccess, onError);
}

}  // namespace qvs
