// Stand-in for the store's payment queue: payments added with a product and the
// buyer's user name, a transaction observer told of every state change later on
// the main thread (through the default event processor), finishing, restoring
// completed purchases and the app receipt. Like the real store it keeps the
// transactions it has not been told to finish in an app-data file (written
// atomically) and reports them to the first observer after a restart. The money
// side is simulated: tests script the outcome of each payment and of restores.
// Main thread only.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace platform {

struct StoreTransaction {
    enum State { PURCHASING = 0, PURCHASED = 1, FAILED = 2, RESTORED = 3, DEFERRED = 4 };

    std::string id;
    std::string originalId;  // for a restored transaction: the purchase it restores; else id
    std::string productId;
    std::string userName;
    State state = PURCHASING;
    int errorCode = 0;  // FAILED only; ERROR_CANCELLED when the buyer cancelled
    bool finished = false;
};

class TransactionObserver {
public:
    virtual void updatedTransactions(const std::vector<StoreTransaction>& transactions) = 0;
    // error is empty when every completed purchase was reported as restored.
    virtual void restoreFinished(const std::string& error) = 0;

protected:
    ~TransactionObserver() = default;
};

// The stored transactions: {"nextId", "transactions": [...]}. Throws
// lang::Exception for a document of another shape.
std::vector<StoreTransaction> parseStoreTransactions(const std::string& text, long long& nextId);
std::string storeTransactionsToText(const std::vector<StoreTransaction>& transactions, long long nextId);

class PaymentQueue {
public:
    static constexpr int ERROR_UNKNOWN = 0;
    static constexpr int ERROR_CANCELLED = 2;
    static constexpr const char* FILE_NAME = "storekit-transactions.json";

    // The process's queue; reads the app-data file on first use.
    static PaymentQueue& defaultQueue();

    bool canMakePayments() const { return canMakePayments_; }
    // Not owned; the observer stays registered until removed. A newly added
    // observer is told of every unfinished transaction at a later pump.
    void addObserver(TransactionObserver* observer);
    void removeObserver(TransactionObserver* observer);
    // Returns the store's transaction id; the outcome arrives through the observers.
    std::string addPayment(const std::string& productId, const std::string& userName);
    // Unknown or already finished ids are ignored.
    void finishTransaction(const std::string& id);
    void restoreCompletedTransactions();
    // The receipt document (bundle id; purchased transactions with product and
    // user name), or the scripted damaged bytes.
    std::string appReceipt() const;
    std::vector<StoreTransaction> transactions() const { return transactions_; }

    // Script.
    enum Outcome { APPROVE, FAIL, CANCEL, DEFER };
    struct PaymentScript {
        Outcome outcome = APPROVE;
        int errorCode = ERROR_UNKNOWN;  // FAIL
    };
    // Outcomes of the next payments in order; an unscripted payment is approved.
    void scriptPayment(const PaymentScript& script);
    // Ends a deferred payment: purchased, or failed with ERROR_UNKNOWN.
    void approveDeferred(const std::string& id);
    void declineDeferred(const std::string& id);
    void setCanMakePayments(bool allowed) { canMakePayments_ = allowed; }
    void failNextRestore(const std::string& error);
    void setBundleId(const std::string& bundleId) { bundleId_ = bundleId; }
    void setReceiptCorrupt(bool corrupt) { receiptCorrupt_ = corrupt; }
    // How many times each id was finished (tests: never twice).
    int finishCount(const std::string& id) const;
    // A restart: forgets observers, scripts and memory, then reads the file again.
    void reload();

private:
    PaymentQueue();
    void load();
    void save();
    StoreTransaction* find(const std::string& id);
    void report(const std::vector<StoreTransaction>& changed);

    std::vector<StoreTransaction> transactions_;
    std::vector<TransactionObserver*> observers_;
    std::deque<PaymentScript> scripts_;
    std::vector<std::pair<std::string, int>> finished_;
    long long nextId_ = 1;
    bool canMakePayments_ = true;
    bool receiptCorrupt_ = false;
    std::string restoreError_;
    std::string bundleId_ = "org.plumora.app";
    unsigned generation_ = 0;  // reports queued before a reload are dropped
};

}  // namespace platform
