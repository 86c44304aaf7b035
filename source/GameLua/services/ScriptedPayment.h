// The payment stand-in of the bridge's tests: a scripted catalog, wallet and
// flags; every request is recorded with its callbacks, which the test calls to
// answer it (main thread).
#pragma once

#include <string>
#include <vector>

#include <GameLua/services/PaymentService.h>

namespace services {

class ScriptedPayment : public PaymentService {
public:
    struct Request {
        std::string argument;  // the product id, voucher id, code or rule id; "" for none
        qvs::Payment::OnText onText;
        qvs::Payment::OnError onError;
        qvs::Payment::OnInfo onInfo;  // onPurchase of initialize, onRestored, onPurchase of a purchase
        qvs::Payment::OnCode onCode;
        qvs::Payment::OnReward onReward;
    };

    void initialize(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError,
                    const qvs::Payment::OnInfo& onPurchase) override;
    void fetchCatalog(const qvs::Payment::OnText& onSuccess, const qvs::Payment::OnError& onError) override;
    bool isEnabled() const override { return enabled; }
    int getFlags() const override { return flags; }
    std::vector<Product> getCatalog() const override;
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

    // Script.
    bool enabled = true;
    int flags = 0;
    std::vector<Product> catalog;
    std::vector<Voucher> vouchers;
    int purchaseResult = 0;             // what purchaseProduct answers
    bool throws = false;                // every request throws qvs::Exception "scripted failure"
    // Record.
    std::vector<Request> inits, catalogFetches, purchases, restores, walletFetches, consumes, redeems, verifies,
        reports;
    mutable int catalogReads = 0;

private:
    void maybeThrow() const;
    int nextTransaction_ = 1;
};

}  // namespace services
