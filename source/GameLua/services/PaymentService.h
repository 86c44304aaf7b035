// The payment service as the game's payment bridge uses it: the operations of
// the cloud client's qvs::Payment with its value types. Every callback runs on
// the main thread. Main thread only.
#pragma once

#include <string>
#include <vector>

#include <payment/Payment.h>

namespace services {

// Keeps the game's bridge independent of the concrete client, so that a scripted service can take
// its place. Requests take callbacks for their outcome, while the const getters return what the
// service holds at the moment of the call.
class PaymentService {
public:
    using Product = qvs::Payment::Product;
    using Voucher = qvs::Payment::Voucher;
    using Info = qvs::Payment::Info;

    // Virtual, so an implementation can be destroyed through a pointer to this interface.
    virtual ~PaymentService() = default;
    // onPurchase has the same type as the one given to purchaseProduct, so one handler can serve
    // both.
    virtual void initialize(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError,
                            const qvs::Payment::OnInfo& onPurchase) = 0;
    virtual void fetchCatalog(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError) = 0;
    virtual bool isEnabled() const = 0;
    virtual int getFlags() const = 0;
    // Returned by value: a list taken earlier does not follow later changes, so read it again
    // after a fetch.
    virtual std::vector<Product> getCatalog() const = 0;
    // 0: started, transactionId written; otherwise refused.
    virtual int purchaseProduct(const Product& product, const qvs::Payment::OnInfo& onSuccess,
                                const qvs::Payment::OnInfoError& onError, std::string& transactionId,
                                const qvs::Payment::OnInfo& onPurchase) = 0;
    virtual void restorePurchases(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError,
                                  const qvs::Payment::OnInfo& onRestored) = 0;
    virtual void fetchWallet(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError) = 0;
    // Also a copy, so a voucher consumed later stays in a list taken before.
    virtual std::vector<Voucher> getVouchers() const = 0;
    virtual void consumeVoucher(const Voucher& voucher, const qvs::Payment::OnText& onSuccess,
                                const qvs::Payment::OnError& onError) = 0;
    virtual void redeemCode(const std::string& code, const qvs::Payment::OnCode& onSuccess,
                            const qvs::Payment::OnError& onError) = 0;
    // Takes the same ruleId as reportReward, but success arrives through OnReward instead of
    // OnText.
    virtual void verifyReward(const std::string& ruleId, const qvs::Payment::OnReward& onSuccess,
                              const qvs::Payment::OnError& onError) = 0;
    virtual void reportReward(const std::string& ruleId, const qvs::Payment::OnText& onSuccess,
                              const qvs::Payment::OnError& onError) = 0;
};

}  // namespace services
