// One purchase or restored purchase on its way from the store through the
// purchase handler to a final status, as kept in the transaction queue's journal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <payment/TransactionStatus.h>

namespace qvs {
namespace payment {

struct PaymentTransaction {
    enum Stage {
        AT_STORE = 0,   // added to the store; no purchase reported yet (or deferred)
        TO_POST = 1,    // purchased or restored at the store: the receipt waits to be posted
        FINISHING = 2,  // final status known and reported; the store is not yet told
    };

    std::string transactionId;       // ours, made when the purchase starts
    std::string storeTransactionId;  // the store's, once known
    std::string originalStoreId;     // the purchase a restored transaction repeats; else the same
    std::string productId;
    Stage stage = AT_STORE;
    int status = -1;                 // current TransactionStatus; -1 none yet
    int reportedStatus = -1;         // the last one handed to the listener; -1 none
    bool answered = false;           // the status came from the server, not the store
    std::string receiptId;
    bool restore = false;
    int attempts = 0;                // posts without an answer so far
    uint64_t notBeforeMicros = 0;    // boot clock; not persisted (a restart posts at once)
};

// The journal document {"transactions": [...]}. Throws lang::Exception (or a
// util::JSON exception) for a document of another shape.
std::vector<PaymentTransaction> parseJournal(const std::string& text);
std::string journalToText(const std::vector<PaymentTransaction>& transactions);

}  // namespace payment
}  // namespace qvs
