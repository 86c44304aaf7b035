// The payment service: the store's catalog with the cloud's products, purchases
// through the process-wide transaction queue with receipts credited by the
// cloud, restores, the voucher wallet, codes and rewards. Every callback runs on
// the main thread; an operation that is started calls exactly one of its end
// callbacks. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <core/IdentitySessionBase.h>
#include <payment/TransactionStatus.h>

namespace qvs {

class Payment {
public:
    enum ErrorCode { REQUEST_FAILED = 0, NOT_INITIALIZED = 1, STORE_ERROR = 2, INVALID_RESPONSE = 3, REFUSED = 4 };
    enum CatalogBackend { BACKEND_0 = 0, BACKEND_1 = 1 };

    class Product {
    public:
        Product() = default;
        Product(const std::string& productId, const std::string& localizedPrice, const std::string& clientData)
            : productId_(productId), localizedPrice_(localizedPrice), clientData_(clientData) {}
        const std::string& getProductId() const { return productId_; }
        // "" while the store has not priced it.
        const std::string& getLocalizedPrice() const { return localizedPrice_; }
        const std::string& getClientData() const { return clientData_; }

    private:
        std::string productId_, localizedPrice_, clientData_;
    };

    class Voucher {
    public:
        Voucher() = default;
        Voucher(const std::string& id, const std::string& productId, bool consumable, const std::string& clientData,
                int sourceType, const std::string& sourceId)
            : id_(id), productId_(productId), clientData_(clientData), sourceId_(sourceId),
              sourceType_(sourceType), consumable_(consumable) {}
        const std::string& getId() const { return id_; }
        const std::string& getProductId() const { return productId_; }
        bool isConsumable() const { return consumable_; }
        const std::string& getClientData() const { return clientData_; }
        int getSourceType() const { return sourceType_; }
        const std::string& getSourceId() const { return sourceId_; }

    private:
        std::string id_, productId_, clientData_, sourceId_;
        int sourceType_ = 0;
        bool consumable_ = false;
    };

    class Info {
    public:
        Info() = default;
        Info(payment::TransactionStatus status, const std::string& productId, const std::string& receiptId,
             const std::string& transactionId)
            : status_(status), productId_(productId), receiptId_(receiptId), transactionId_(transactionId) {}
        payment::TransactionStatus getStatus() const { return status_; }
        const std::string& getProductId() const { return productId_; }
        const std::string& getReceiptId() const { return receiptId_; }
        const std::string& getTransactionId() const { return transactionId_; }

    private:
        payment::TransactionStatus status_ = payment::PURCHASE_FAILED;
        std::string productId_, receiptId_, transactionId_;
    };

    using OnText = std::function<void(const std::string& text)>;
    using OnError = std::function<void(int code, const std::string& text)>;
    using OnInfo = std::function<void(const Info& info)>;
    using OnInfoError = std::function<void(int code, const Info& info)>;
    using OnCode = std::function<void(const std::string& code, const std::string& voucherId)>;
    using OnReward = std::function<void(const std::string& id, double nextAvailability)>;

    // Throws qvs::Exception "Payment: Identity is null." without an identity.
    Payment(const std::shared_ptr<IdentitySessionBase>& identity, int backend, const std::string& bundleId,
            const std::string& unused, bool useWallet);
    ~Payment();
    Payment(const Payment&) = delete;
    Payment& operator=(const Payment&) = delete;

    // The store, the catalog (and the store's prices), then the wallet. onPurchase
    // is kept: it receives the statuses of purchases no call of this run started.
    void initialize(const OnText& onSuccess, const OnError& onError, const OnInfo& onPurchase);
    void fetchCatalog(const OnText& onSuccess, const OnError& onError);
    bool isEnabled() const;
    int getFlags() const;
    std::vector<Product> getCatalog() const;

    // 0: started, transactionId written; 1 not initialised; 2 the store refuses
    // payments; 3 onSuccess or onError empty; 4 a product the store lacks.
    int purchaseProduct(const Product& product, const OnInfo& onSuccess, const OnInfoError& onError,
                        std::string& transactionId, const OnInfo& onPurchase);
    void restorePurchases(const OnText& onSuccess, const OnError& onError, const OnInfo& onRestored);

    void fetchWallet(const OnText& onSuccess, const OnError& onError);
    std::vector<Voucher> getVouchers() const;
    // onSuccess receives the voucher id.
    void consumeVoucher(const Voucher& voucher, const OnText& onSuccess, const OnError& onError);
    // onError's text is the code.
    void redeemCode(const std::string& code, const OnCode& onSuccess, const OnError& onError);
    void verifyReward(const std::string& ruleId, const OnReward& onSuccess, const OnError& onError);
    // onSuccess receives the voucher id of the reward.
    void reportReward(const std::string& ruleId, const OnText& onSuccess, const OnError& onError);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvs
