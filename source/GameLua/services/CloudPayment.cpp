/*
 * Carries payment calls from the game's service interface to a qvs::Payment object built in the
 * constructor. Callbacks, results and output parameters pass straight through, and no payment
 * state is kept here beside that object. The one added step is starting the store observer before
 * the object is built.
 */
#include <GameLua/services/CloudPayment.h>

#include <payment/StoreKitObserving.h>

namespace services {

namespace {

// A helper function makes it possible to run a statement ahead of construction inside the
// constructor's initializer list. The order must stay: observer first, then payment.
std::unique_ptr<qvs::Payment> makePayment(const std::shared_ptr<qvs::IdentitySessionBase>& session, int backend,
                                          const std::string& bundleId, const std::string& unused, bool useWallet) {
    // What the store reported before the service existed is kept by the observer.
    qvs::payment::startStoreKitObserving("", "");
    // If this constructor throws, the exception leaves CloudPayment's constructor too, and the
    // observer has already been started.
    return std::make_unique<qvs::Payment>(session, backend, bundleId, unused, useWallet);
}

}  // namespace

// payment_ is set here and not replaced afterwards, so the methods below use it without a null
// check.
CloudPayment::CloudPayment(const std::shared_ptr<qvs::IdentitySessionBase>& session, int backend,
                           const std::string& bundleId, const std::string& unused, bool useWallet)
    : payment_(makePayment(session, backend, bundleId, unused, useWallet)) {}

void CloudPayment::initialize(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError,
                              const qvs::Payment::OnInfo& onPurchase) {
    payment_->initialize(onSuccess, onError, onPurchase);
}
void CloudPayment::fetchCatalog(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError) {
    payment_->fetchCatalog(onSuccess, onError);
}
// This and the other getters ask the payment object on each call, so nothing cached here can go
// stale.
bool CloudPayment::isEnabled() const { return payment_->isEnabled(); }
int CloudPayment::getFlags() const { return payment_->getFlags(); }
std::vector<CloudPayment::Product> CloudPayment::getCatalog() const { return payment_->getCatalog(); }
// transactionId is a non-const reference handed on as it is, so whatever the payment object writes
// there reaches the caller directly. The returned int is passed back uninterpreted.
int CloudPayment::purchaseProduct(const Product& product, const qvs::Payment::OnInfo& onSuccess,
                                  const qvs::Payment::OnInfoError& onError, std::string& transactionId,
                                  const qvs::Payment::OnInfo& onPurchase) {
    return payment_->purchaseProduct(product, onSuccess, onError, transactionId, onPurchase);
}
void CloudPayment::restorePurchases(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError,
                                    const qvs::Payment::OnInfo& onRestored) {
    payment_->restorePurchases(onSuccess, onError, onRestored);
}
void CloudPayment::fetchWallet(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError) {
    payment_->fetchWallet(onSuccess, onError);
}
std::vector<CloudPayment::Voucher> CloudPayment::getVouchers() const { return payment_->getVouchers(); }
void CloudPayment::consumeVoucher(const Voucher& voucher, const qvs::Payment::OnText& onSuccess,
                                  const qvs::Payment::OnError& onError) {
    payment_->consumeVoucher(voucher, onSuccess, onError);
}
// The code goes on as typed, with no trimming or check for an empty string here.
void CloudPayment::redeemCode(const std::string& code, const qvs::Payment::OnCode& onSuccess,
                              const qvs::Payment::OnError& onError) {
    payment_->redeemCode(code, onSuccess, onError);
}
void CloudPayment::verifyReward(const std::string& ruleId, const qvs::Payment::OnReward& onSuccess,
                                const qvs::Payment::OnError& onError) {
    payment_->verifyReward(ruleId, onSuccess, onError);
}
void CloudPayment::reportReward(const std::string& ruleId, const qvs::Payment::OnText& onSuccess,
                                const qvs::Payment::OnError& onError) {
    payment_->reportReward(ruleId, onSuccess, onError);
}

}  // namespace services
