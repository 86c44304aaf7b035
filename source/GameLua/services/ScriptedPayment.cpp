/*
 * Stands in for the payment service by storing requests instead of carrying them out. Each request
 * method first gives maybeThrow() its chance, then copies its argument and callbacks into a
 * Request and appends that to the list for its kind. Nothing is answered from here: the test takes
 * a stored Request and invokes the callback it wants. The getters return scripted values and do
 * not throw.
 */
#include <GameLua/services/ScriptedPayment.h>

#include <core/Exception.h>

namespace services {

void ScriptedPayment::maybeThrow() const {
    if (throws) throw qvs::Exception("scripted failure");
}

void ScriptedPayment::initialize(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError,
                                 const qvs::Payment::OnInfo& onPurchase) {
    // Comes before the recording, so a request that throws leaves no entry in its list.
    maybeThrow();
    Request r;
    r.onText = onSuccess;
    r.onError = onError;
    r.onInfo = onPurchase;
    inits.push_back(r);
}

void ScriptedPayment::fetchCatalog(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError) {
    maybeThrow();
    Request r;
    r.onText = onSuccess;
    r.onError = onError;
    catalogFetches.push_back(r);
}

std::vector<PaymentService::Product> ScriptedPayment::getCatalog() const {
    // The counter is mutable because this getter is const; it lets a test see how often the
    // catalog was read.
    ++catalogReads;
    return catalog;
}

int ScriptedPayment::purchaseProduct(const Product& product, const qvs::Payment::OnInfo& onSuccess,
                                     const qvs::Payment::OnInfoError& onError, std::string& transactionId,
                                     const qvs::Payment::OnInfo& onPurchase) {
    maybeThrow();
    // Missing callbacks are refused before anything is recorded, whatever purchaseResult says.
    if (!onSuccess || !onError) return 3;
    Request r;
    r.argument = product.getProductId();
    // Of the three callbacks only onPurchase is stored; onSuccess and onError are just tested for
    // presence.
    r.onInfo = onPurchase;
    purchases.push_back(r);
    // The purchase is recorded even when the script refuses it, but transactionId is then left
    // untouched and no number is used up: success, refusal, success gives tx-1 and tx-2.
    if (purchaseResult == 0) transactionId = "tx-" + std::to_string(nextTransaction_++);
    return purchaseResult;
}

void ScriptedPayment::restorePurchases(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError,
                                       const qvs::Payment::OnInfo& onRestored) {
    maybeThrow();
    Request r;
    r.onText = onSuccess;
    r.onError = onError;
    r.onInfo = onRestored;
    restores.push_back(r);
}

void ScriptedPayment::fetchWallet(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError) {
    maybeThrow();
    Request r;
    r.onText = onSuccess;
    r.onError = onError;
    walletFetches.push_back(r);
}

// Unlike getCatalog(), these reads are not counted.
std::vector<PaymentService::Voucher> ScriptedPayment::getVouchers() const { return vouchers; }

void ScriptedPayment::consumeVoucher(const Voucher& voucher, const qvs::Payment::OnText& onSuccess,
                                     const qvs::Payment::OnError& onError) {
    maybeThrow();
    Request r;
    // Only the id is kept, so a test identifies the voucher by it.
    r.argument = voucher.getId();
    r.onText = onSuccess;
    r.onError = onError;
    consumes.push_back(r);
}

void ScriptedPayment::redeemCode(const std::string& code, const qvs::Payment::OnCode& onSuccess,
                                 const qvs::Payment::OnError& onError) {
    maybeThrow();
    Request r;
    r.argument = code;
    // Codes and rewards have callback types of their own, hence separate slots; the unused slots
    // of a Request stay empty.
    r.onCode = onSuccess;
    r.onError = onError;
    redeems.push_back(r);
}

void ScriptedPayment::verifyReward(const std::string& ruleId, const qvs::Payment::OnReward& onSuccess,
                                   const qvs::Payment::OnError& onError) {
    maybeThrow();
    Request r;
    r.argument = ruleId;
    r.onReward = onSuccess;
    r.onError = onError;
    verifies.push_back(r);
}

void ScriptedPayment::reportReward(const std::string& ruleId, const qvs::Payment::OnText& onSuccess,
                                   const qvs::Payment::OnError& onError) {
    maybeThrow();
    Request r;
    r.argument = ruleId;
    r.onText = onSuccess;
    r.onError = onError;
    reports.push_back(r);
}

}  // namespace services
