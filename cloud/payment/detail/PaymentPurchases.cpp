// The payment service's purchases and restores: the queue's purchase handler
// (one receipt posted at a time) and listener (statuses to the calls).
#include <payment/detail/PaymentImpl.h>

#include <core/Exception.h>
#include <storekit/PaymentQueue.h>
#include <util/Base64.h>

namespace qvs {
namespace {

// 4xx answers that say "not now" rather than "no": the request timed out (408),
// came too early (425) or too often (429).
bool isTransientRefusal(int status) { return status == 408 || status == 425 || status == 429; }

// An answer of the purchase endpoint: a final or waiting verdict, or none (the
// receipt is posted again). A 401 ends the core's re-login: no verdict either,
// so a paid purchase is not lost to a session problem; nor is it to a transient
// refusal, which leaves the store's transaction open like a 5xx.
payment::PurchaseAnswer verdictOf(int status, const std::string& body) {
    // Each branch that does not set answered returns a as it was made, which is the "none" case.
    // Only a readable 200 or a definite 4xx changes it.
    payment::PurchaseAnswer a;
    if (status == 200) {
        try {
            // The body is read before any field is set, so an answer that throws here leaves a
            // without a verdict instead of half filled.
            const wallet::PurchaseVerdict v = wallet::readPurchaseAnswer(body);
            a.answered = true;
            a.status = v.status;
            a.receiptId = v.receiptId;
        } catch (const Exception&) {
        }
    } else if (status >= 400 && status < 500 && status != 401 && !isTransientRefusal(status)) {
        // For example 404 becomes an answered PURCHASE_FAILED, which transactionUpdated reports as
        // REFUSED, while 401, 429 and 503 all skip this branch and stay unanswered.
        a.answered = true;
        a.status = payment::PURCHASE_FAILED;
    }
    return a;
}

}  // namespace

// Returns 0 once the purchase is queued. The codes 1 to 4 are refusals given at once: they run no
// callback and leave transactionId untouched. onPurchase may be empty, the other two callbacks may
// not.
int Payment::Impl::purchaseProduct(const Product& product, const OnInfo& onSuccess, const OnInfoError& onError,
                                   std::string& transactionId, const OnInfo& onPurchase) {
    if (!initialized_) return 1;
    if (!platform::PaymentQueue::defaultQueue().canMakePayments()) return 2;
    if (!onSuccess || !onError) return 3;
    // The product must be among those the store itself returned. Being in the server's catalog is
    // not enough, so an id the store does not sell gives 4.
    bool known = false;
    for (const platform::StoreProduct& p : storeProducts_) known = known || p.productId == product.getProductId();
    if (!storeAnswered_ || !known) return 4;
    payment::TransactionQueue& q = payment::TransactionQueue::start();
    const std::string id = q.addPurchase(product.getProductId(), identity_->getAccountId());
    // The callbacks are kept under the queue's id, the key by which transactionUpdated finds them
    // for each later status.
    calls_[id] = Call{onSuccess, onError, onPurchase};
    transactionId = id;
    return 0;
}

// Sends one transaction's receipt and hands the verdict to done. The wallet's callback only works
// out the verdict; done itself runs through post, like the callbacks to the app.
void Payment::Impl::handlePurchase(const payment::PaymentTransaction& t,
                                   const std::function<void(const payment::PurchaseAnswer&)>& done) {
    util::JSON body(util::JSON::Type::Object);
    body["productId"] = t.productId;
    body["token"] = tokenOf(t.productId);
    body["receipt"] = util::Base64::encode(platform::PaymentQueue::defaultQueue().appReceipt());
    // The original store id wins when there is one: with store id 1000000001 and original
    // 1000000000, the server is sent 1000000000.
    body["storeTransactionId"] = t.originalStoreId.empty() ? t.storeTransactionId : t.originalStoreId;
    body["transactionId"] = t.transactionId;
    body["restore"] = t.restore;
    wallet_.postPurchase(body, [this, done](int status, const std::string& answer) {
        const payment::PurchaseAnswer a = verdictOf(status, answer);
        post([done, a] { done(a); });
    });
}

// A status has one of three receivers: the running restore for a restored transaction, else the
// call filed under its id, else initialize's onPurchase. A restored transaction that reports after
// its restore has ended therefore takes the later routes.
void Payment::Impl::transactionUpdated(const payment::PaymentTransaction& t) {
    const auto status = static_cast<payment::TransactionStatus>(t.status);
    const Info info(status, t.productId, t.receiptId, t.transactionId);
    const bool final = payment::isFinalStatus(status);
    if (t.restore && restore_) {
        if (final && restore_->onRestored) {
            // Copied out because restore_ may already be reset, even by the check just below, when
            // the posted task runs.
            const OnInfo onRestored = restore_->onRestored;
            post([onRestored, info] { onRestored(info); });
        }
        // Once the store has listed everything, each restored status repeats the end check, so the
        // last answer is what ends the restore.
        if (restore_->storeDone) storeRestoreFinished("");
        return;
    }
    auto it = calls_.find(t.transactionId);
    if (it == calls_.end()) {
        if (initPurchase_) {
            const OnInfo onPurchase = initPurchase_;
            post([onPurchase, info] { onPurchase(info); });
        }
        return;
    }
    // A copy, since the map entry is erased below while the posted tasks still need the callbacks.
    // onPurchase is posted first, so it is told the final status too, ahead of onSuccess or
    // onError.
    const Call call = it->second;
    if (call.onPurchase) post([call, info] { call.onPurchase(info); });
    if (!final) return;
    // Erasing at the final status is what limits a call to one end callback.
    calls_.erase(it);
    if (status == payment::PURCHASE_SUCCEEDED || status == payment::PURCHASE_RESTORED) {
        post([call, info] { call.onSuccess(info); });
    } else {
        // A server verdict gives REFUSED. A purchase that ended without one, such as a cancel in
        // the store, gives STORE_ERROR.
        const int code = t.answered ? REFUSED : STORE_ERROR;
        post([call, code, info] { call.onError(code, info); });
    }
}

void Payment::Impl::restorePurchases(const OnText& onSuccess, const OnError& onError, const OnInfo& onRestored) {
    if (!onSuccess || !onError) return;
    if (!initialized_) {
        post([onError] { onError(NOT_INITIALIZED, "Payment: not initialized."); });
        return;
    }
    if (restore_) {
        post([onError] { onError(REQUEST_FAILED, "Payment: a restore is already running."); });
        return;
    }
    // Set before the queue is asked to restore, because storeRestoreFinished and postUnanswered
    // ignore reports while restore_ is null. Both progress flags start false.
    restore_.reset(new Restore{onSuccess, onError, onRestored, false, false});
    payment::TransactionQueue::start().restore();
}

// A restored receipt got no verdict. The restore is marked as failed but ends only after the store
// has finished listing.
void Payment::Impl::postUnanswered(const payment::PaymentTransaction& t) {
    if (!t.restore || !restore_) return;
    restore_->unanswered = true;
    if (restore_->storeDone) endRestore(false, REQUEST_FAILED, "Payment: restored purchases not sent.");
}

void Payment::Impl::storeRestoreFinished(const std::string& error) {
    if (!restore_) return;
    if (!error.empty()) {
        endRestore(false, STORE_ERROR, error);
        return;
    }
    restore_->storeDone = true;
    if (restore_->unanswered) {
        endRestore(false, REQUEST_FAILED, "Payment: restored purchases not sent.");
        return;
    }
    // Only restored transactions still waiting for their post hold back success. With none, also
    // when there was nothing to restore, the restore succeeds right away.
    for (const payment::PaymentTransaction& t : payment::TransactionQueue::start().transactions())
        if (t.restore && t.stage == payment::PaymentTransaction::TO_POST) return;  // answers still to come
    endRestore(true, 0, "");
}

void Payment::Impl::endRestore(bool ok, int code, const std::string& text) {
    // Moving restore_ out first makes it null at once, so a further end report does nothing and a
    // new restore can start. The tasks copy *r because r is destroyed on return.
    const std::unique_ptr<Restore> r = std::move(restore_);
    if (ok)
        post([r = *r] { r.onSuccess(""); });
    else
        post([r = *r, code, text] { r.onError(code, text); });
}

}  // namespace qvs
