// The process-wide purchase-transaction queue: observes the store, keeps every
// transaction in a journal in the app-data folder (written atomically) until
// its final status was reported and the store was told to finish it, hands one
// purchased receipt at a time to the purchase handler and retries what got no
// answer. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <payment/PaymentTransaction.h>
#include <storekit/PaymentQueue.h>

namespace qvs {
namespace payment {

// The purchase handler's verdict on one receipt.
struct PurchaseAnswer {
    bool answered = false;  // false: no usable answer; the receipt is posted again later
    TransactionStatus status = PURCHASE_FAILED;
    std::string receiptId;
};

class PurchaseHandler {
public:
    // done may be called later, once, on the main thread.
    virtual void handlePurchase(const PaymentTransaction& transaction,
                                const std::function<void(const PurchaseAnswer&)>& done) = 0;

protected:
    ~PurchaseHandler() = default;
};

class QueueListener {
public:
    // A new status of a transaction (told once per change).
    virtual void transactionUpdated(const PaymentTransaction& transaction) = 0;
    // A post got no answer; the transaction stays queued.
    virtual void postUnanswered(const PaymentTransaction& transaction) = 0;
    // The store has reported every restored purchase; error empty when it succeeded.
    virtual void storeRestoreFinished(const std::string& error) = 0;

protected:
    ~QueueListener() = default;
};

class TransactionQueue final : private platform::TransactionObserver {
public:
    static constexpr const char* JOURNAL_NAME = "payment-transactions.json";
    static constexpr uint64_t WAITING_RETRY_MICROS = 30000000;  // 30 s
    static constexpr uint64_t MAX_BACKOFF_MICROS = 60000000;

    // Starts the queue once (later calls do nothing) and returns it.
    static TransactionQueue& start();
    // Null until started.
    static TransactionQueue* get();
    // Drops the queue without touching its journal (tests: a process restart).
    static void shutdown();

    ~TransactionQueue();

    // Not owned; null detaches. Setting a listener hands it every status it has
    // not been told of; setting a handler starts the posting.
    void setHandler(PurchaseHandler* handler);
    void setListener(QueueListener* listener);
    PurchaseHandler* handler() const { return handler_; }
    QueueListener* listener() const { return listener_; }

    // Adds a payment to the store with the SHA-256 of accountId as user name;
    // returns our transaction id.
    std::string addPurchase(const std::string& productId, const std::string& accountId);
    void restore();
    std::vector<PaymentTransaction> transactions() const { return journal_; }
    // True while a transaction with this id is queued.
    bool contains(const std::string& transactionId) const;

    // Lower-case hex SHA-256.
    static std::string sha256Hex(const std::string& text);

private:
    TransactionQueue();
    void updatedTransactions(const std::vector<platform::StoreTransaction>& transactions) override;
    void restoreFinished(const std::string& error) override;

    void onStore(const platform::StoreTransaction& t);
    PaymentTransaction* find(const std::string& transactionId);
    PaymentTransaction* findByStoreId(const std::string& storeId);
    void save();
    void setStatus(const std::string& transactionId, int status);
    void deliverPending();
    void finishDelivered();
    void pump();
    void answer(unsigned serial, const std::string& transactionId, const PurchaseAnswer& a);
    void scheduleTick(uint64_t atMicros);

    std::vector<PaymentTransaction> journal_;
    PurchaseHandler* handler_ = nullptr;
    QueueListener* listener_ = nullptr;
    std::string inFlight_;  // the transaction being posted; "" none
    unsigned serial_ = 0;   // answers of an older post are dropped
    uint64_t tickAt_ = 0;   // the scheduled tick's due time; 0 none
    std::shared_ptr<bool> alive_;
};

}  // namespace payment
}  // namespace qvs
