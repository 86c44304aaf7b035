// The payment service's implementation: one worker ("Payment") shared by the
// catalog and the wallet; the purchase handler and listener of the transaction
// queue. State below is touched on the main thread only; the worker's answers
// are read there and posted on.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <catalog/CatalogClient.h>
#include <core/AsyncServiceBase.h>
#include <payment/Payment.h>
#include <payment/TransactionQueue.h>
#include <storekit/ProductRequest.h>
#include <wallet/WalletAnswers.h>
#include <wallet/WalletClient.h>

namespace qvs {

class Payment::Impl : public core::AsyncServiceBase, private payment::PurchaseHandler, private payment::QueueListener {
public:
    Impl(const std::shared_ptr<IdentitySessionBase>& identity, int backend, const std::string& bundleId,
         bool useWallet);
    ~Impl() override;

    void initialize(const OnText& onSuccess, const OnError& onError, const OnInfo& onPurchase);
    void fetchCatalog(const OnText& onSuccess, const OnError& onError);
    bool isEnabled() const;
    std::vector<Product> getCatalog() const;
    int purchaseProduct(const Product& product, const OnInfo& onSuccess, const OnInfoError& onError,
                        std::string& transactionId, const OnInfo& onPurchase);
    void restorePurchases(const OnText& onSuccess, const OnError& onError, const OnInfo& onRestored);
    void fetchWallet(const OnText& onSuccess, const OnError& onError);
    std::vector<Voucher> getVouchers() const { return vouchers_; }
    void consumeVoucher(const Voucher& voucher, const OnText& onSuccess, const OnError& onError);
    void redeemCode(const std::string& code, const OnCode& onSuccess, const OnError& onError);
    void verifyReward(const std::string& ruleId, const OnReward& onSuccess, const OnError& onError);
    void reportReward(const std::string& ruleId, const OnText& onSuccess, const OnError& onError);

private:
    struct Call {
        OnInfo onSuccess;
        OnInfoError onError;
        OnInfo onPurchase;
    };
    struct Restore {
        OnText onSuccess;
        OnError onError;
        OnInfo onRestored;
        bool storeDone = false;
        bool unanswered = false;
    };
    // Runs on the worker with a 200 (or accepted 204) body; returns what the main
    // thread does with it. Throws qvs::Exception code 3 for an unreadable body.
    using Reader = std::function<std::function<void()>(const std::string& body)>;

    void loadCatalog(const std::function<void()>& then, const OnError& onError);
    void loadWallet(const std::function<void()>& then, const OnError& onError);
    // The wallet answer's road: status to error code, reader, post.
    wallet::WalletClient::OnAnswer answerTo(const Reader& read, const OnError& onError, bool accept204);

    void handlePurchase(const payment::PaymentTransaction& transaction,
                        const std::function<void(const payment::PurchaseAnswer&)>& done) override;
    void transactionUpdated(const payment::PaymentTransaction& transaction) override;
    void postUnanswered(const payment::PaymentTransaction& transaction) override;
    void storeRestoreFinished(const std::string& error) override;
    void endRestore(bool ok, int code, const std::string& text);
    std::string tokenOf(const std::string& productId) const;

    std::shared_ptr<IdentitySessionBase> identity_;
    int backend_;
    std::string bundleId_;
    bool useWallet_;
    catalog::CatalogClient catalog_;
    wallet::WalletClient wallet_;

    bool initialized_ = false;
    std::vector<catalog::CatalogProduct> serverProducts_;
    bool storeAnswered_ = false;
    std::vector<platform::StoreProduct> storeProducts_;
    std::vector<Voucher> vouchers_;
    OnInfo initPurchase_;
    std::map<std::string, Call> calls_;  // by our transaction id, purchases started in this run
    std::unique_ptr<Restore> restore_;
    std::shared_ptr<bool> alive_;        // the store's completions check it
};

}  // namespace qvs
