// Fuzz target for the purchase state files, chosen by the first byte: even, the
// transaction queue's journal; odd, the store stand-in's transaction file. Each
// is read or refused with an exception; what is read writes back to text that
// reads the same.
#include <lang/Exception.h>
#include <payment/PaymentTransaction.h>
#include <storekit/PaymentQueue.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if (data[0] % 2 == 0) {
            const auto journal = qvs::payment::parseJournal(text);
            const std::string again = qvs::payment::journalToText(journal);
            if (qvs::payment::journalToText(qvs::payment::parseJournal(again)) != again) std::abort();
        } else {
            long long next = 0;
            const auto transactions = platform::parseStoreTransactions(text, next);
            const std::string again = platform::storeTransactionsToText(transactions, next);
            long long next2 = 0;
            const auto reread = platform::parseStoreTransactions(again, next2);
            if (platform::storeTransactionsToText(reread, next2) != again) std::abort();
        }
    } catch (const lang::Exception&) {
    }
    return 0;
}
