/*
 * Converts the transaction queue's journal between JSON text and PaymentTransaction records. The
 * two functions mirror each other key by key, so a persisted field has to be handled in both to
 * survive a restart. Reading checks stage, statuses and id as it goes, and one bad entry throws,
 * so the caller gets either the whole list or nothing.
 */
#include <payment/PaymentTransaction.h>

#include <lang/Exception.h>
#include <util/JSON.h>

namespace qvs {
namespace payment {

std::vector<PaymentTransaction> parseJournal(const std::string& text) {
    const util::JSON root = util::JSON::parse(text);
    std::vector<PaymentTransaction> out;
    for (const util::JSON& j : root.getArray("transactions")) {
        PaymentTransaction t;
        t.transactionId = j.getString("transactionId");
        t.storeTransactionId = j.getString("storeTransactionId");
        t.originalStoreId = j.getString("originalStoreId");
        t.productId = j.getString("productId");
        const int stage = j.getInt("stage");
        // Checked as a plain int before the cast, so the queue's stage comparisons only meet 0 to
        // 2; a stored 3 throws.
        if (stage < PaymentTransaction::AT_STORE || stage > PaymentTransaction::FINISHING)
            throw lang::Exception(lang::Format("Payment: bad journal stage {0}", stage));
        t.stage = static_cast<PaymentTransaction::Stage>(stage);
        t.status = j.getInt("status");
        t.reportedStatus = j.getInt("reportedStatus");
        // Both fields share one range, from -1 (none) to 7 (PURCHASE_REFUNDED), so -2 or 8 throws.
        for (int s : {t.status, t.reportedStatus})
            if (s < -1 || s > PURCHASE_REFUNDED) throw lang::Exception(lang::Format("Payment: bad journal status {0}", s));
        t.answered = j.getBool("answered");
        t.receiptId = j.getString("receiptId");
        t.restore = j.getBool("restore");
        t.attempts = j.getInt("attempts");
        // The queue finds an entry again by this id after a post or a listener call, so an empty
        // one is refused.
        if (t.transactionId.empty()) throw lang::Exception("Payment: journal entry without transaction id");
        out.push_back(t);
    }
    return out;
}

std::string journalToText(const std::vector<PaymentTransaction>& transactions) {
    util::JSON list(util::JSON::Type::Array);
    for (const PaymentTransaction& t : transactions) {
        util::JSON j(util::JSON::Type::Object);
        j["transactionId"] = t.transactionId;
        j["storeTransactionId"] = t.storeTransactionId;
        j["originalStoreId"] = t.originalStoreId;
        j["productId"] = t.productId;
        // Written as a number, which makes the enum's values part of the stored format:
        // renumbering Stage would change what existing journals mean.
        j["stage"] = static_cast<int>(t.stage);
        j["status"] = t.status;
        j["reportedStatus"] = t.reportedStatus;
        j["answered"] = t.answered;
        j["receiptId"] = t.receiptId;
        j["restore"] = t.restore;
        j["attempts"] = t.attempts;
        list.asArray().push_back(j);
    }
    util::JSON root(util::JSON::Type::Object);
    root["transactions"] = list;
    return root.toString();
}

}  // namespace payment
}  // namespace qvs
