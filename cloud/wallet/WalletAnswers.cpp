/*
 * Turns the text of a wallet answer into the small structs its callers use. Each public reader
 * hands a lambda to one shared helper, which parses the body, runs the lambda on the root value
 * and turns a lang::Exception from either step into one Exception that names the kind of answer.
 * The readers keep no state between calls, so their order does not matter.
 */
#include <wallet/WalletAnswers.h>

#include <catalog/CatalogClient.h>
#include <core/Exception.h>
#include <util/JSON.h>

namespace qvs {
namespace wallet {
namespace {

template <class F>
auto readOrThrow(const char* what, const std::string& body, F&& read) -> decltype(read(util::JSON())) {
    // Parsing and reading share this try, so malformed text and a well-formed answer with a wrong
    // member reach the caller as the same code 3. Exceptions not derived from lang::Exception pass
    // through unchanged.
    try {
        return read(util::JSON::parse(body));
    } catch (const lang::Exception& e) {
        throw Exception(lang::Format("Wallet: unreadable {0} answer: {1}", what, e.what()), 3);
    }
}

// The type is checked here because callers go on to read a numeric field of asNumber() directly.
const util::JSON& number(const util::JSON& object, const char* key) {
    const util::JSON& v = object.get(key);
    v.checkType(util::JSON::Type::Number);
    return v;
}

}  // namespace

PurchaseVerdict readPurchaseAnswer(const std::string& body) {
    return readOrThrow("purchase", body, [](const util::JSON& root) {
        static const struct {
            const char* name;
            payment::TransactionStatus status;
        } NAMES[] = {{"SUCCEEDED", payment::PURCHASE_SUCCEEDED}, {"FAILED", payment::PURCHASE_FAILED},
                     {"WAITING", payment::PURCHASE_WAITING},     {"RESTORED", payment::PURCHASE_RESTORED},
                     {"EXPIRED", payment::PURCHASE_EXPIRED},     {"REFUNDED", payment::PURCHASE_REFUNDED}};
        PurchaseVerdict v;
        const std::string& status = root.getString("status");
        // Without a match the struct's default PURCHASE_FAILED stays. The comparison is exact, so
        // "succeeded" in lower case also ends as FAILED, with receiptId still read.
        for (const auto& n : NAMES)
            if (status == n.name) v.status = n.status;
        v.receiptId = root.getString("receiptId");
        return v;
    });
}

std::vector<VoucherRecord> readVouchers(const std::string& body) {
    return readOrThrow("vouchers", body, [](const util::JSON& root) {
        std::vector<VoucherRecord> out;
        // The list is all or nothing: one bad entry throws out of the loop and the records already
        // gathered are dropped with it.
        for (const util::JSON& j : root.getArray("vouchers")) {
            VoucherRecord v;
            v.id = j.getString("id");
            v.productId = j.getString("productId");
            v.consumable = j.getBool("consumable");
            // The one optional member, hence tryGet: its absence leaves clientData empty instead
            // of failing the answer.
            if (const util::JSON* data = j.tryGet("clientData")) v.clientData = catalog::clientDataText(*data);
            v.sourceType = static_cast<int>(number(j, "sourceType").asNumber().intValue);
            v.sourceId = j.getString("sourceId");
            out.push_back(v);
        }
        return out;
    });
}

std::string readVoucherId(const std::string& body) {
    return readOrThrow("voucher", body, [](const util::JSON& root) { return root.getString("voucherId"); });
}

RewardState readReward(const std::string& body) {
    return readOrThrow("reward", body, [](const util::JSON& root) {
        RewardState r;
        r.id = root.getString("id");
        r.nextAvailability = number(root, "nextAvailability").asNumber().doubleValue;
        return r;
    });
}

}  // namespace wallet
}  // namespace qvs
