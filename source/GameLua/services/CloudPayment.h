// The payment bridge's service over the cloud client's qvs::Payment, with the
// store's transaction observer started first (once per process).
#pragma once

#include <memory>
#include <string>

#include <GameLua/services/PaymentService.h>

namespace services {

// Implements the PaymentService interface by owning one qvs::Payment and handing each operation to
// it. Construction does the set-up, after which initialize and the other operations are plain
// forwards. Results come back either directly, as from the getters, or through the callbacks given
// with the call. The order of calls is not checked at this level, so any such rule is left to the
// owned object.
class CloudPayment : public PaymentService {
public:
    // Throws qvs::Exception "Payment: Identity is null." without a session.
    CloudPayment(const std::shared_ptr<qvs::IdentitySessionBase>& session, int backend, const std::string& bundleId,
                 const std::string& unused, bool useWallet);

    void initialize(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError,
                    const qvs::Payment::OnInfo& onPurchase) override;
    void fetchCatalog(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError) override;
    bool isEnabled() const override;
    int getFlags() const override;
    std::vector<Product> getCatalog() const override;
    // The only operation here that answers in three ways: a returned int, the transactionId output
    // and the callbacks. The string must be a variable of the caller's, since it is taken by
    // non-const reference.
    int purchaseProduct(const Product& product, const qvs::Payment::OnInfo& onSuccess,
                        const qvs::Payment::OnInfoError& onError, std::string& transactionId,
                        const qvs::Payment::OnInfo& onPurchase) override;
    void restorePurchases(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError,
                          const qvs::Payment::OnInfo& onRestored) override;
    void fetchWallet(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError) override;
    std::vector<Voucher> getVouchers() const override;
    void consumeVoucher(const Voucher& voucher, const qvs::Payment::OnText& onSuccess,
                        const qvs::Payment::OnError& onError) override;
    void redeemCode(const std::string& code, const qvs::Payment::OnCode& onSuccess,
                    const qvs::Payment::OnError& onError) override;
    void verifyReward(const std::string& ruleId, const qvs::Payment::OnReward& onSuccess,
                      const qvs::Payment::OnError& onError) override;
    void reportReward(const std::string& ruleId, const qvs::Payment::OnText& onSuccess,
                      const qvs::Payment::OnError& onError) override;

private:
    // Sole owner, so the payment object is destroyed together with this service, and the class
    // can't be copied.
    std::unique_ptr<qvs::Payment> payment_;
};

}  // namespace services
