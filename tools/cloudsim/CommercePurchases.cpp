// cloudsim's receipt check and credit, voucher consumption, codes and rewards.
#include <cloudsim/CommerceService.h>

#include <cloudsim/Server.h>

#include <openssl/evp.h>

namespace cloudsim {
namespace {

void answer(Exchange& x, int status, const std::string& body) {
    x.status = status;
    x.responseBody = body;
}

void refuse(Exchange& x, int status, const char* why) {
    util::JSON body(util::JSON::Type::Object);
    body["error"] = util::JSON(why);
    answer(x, status, body.toString());
}

// Accepts both the standard and the URL-safe alphabet, and writes out only on success.
bool decodeBase64(const std::string& text, std::string& out) {
    std::string s = text;
    for (char& c : s) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    // EVP_DecodeBlock works on whole groups of four characters, so text without its padding is
    // refused here.
    if (s.size() % 4) return false;
    std::string bytes(s.size() / 4 * 3 + 1, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&bytes[0]),
                                  reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
    if (n < 0) return false;
    size_t size = static_cast<size_t>(n);
    // EVP_DecodeBlock counts padding as decoded zero bytes. "QUI=" returns 3, and the one '='
    // brings the size down to 2, leaving "AB"; without this a stray zero byte would follow the
    // JSON.
    for (size_t i = s.size(); i > 0 && s[i - 1] == '=' && size > 0; --i) --size;
    bytes.resize(size);
    out = bytes;
    return true;
}

// The request body as an object, or null (with a 400 set).
bool readBody(Exchange& x, util::JSON& body) {
    try {
        body = util::JSON::parse(x.body);
        // Valid JSON that isn't an object falls through to the same 400 as text that doesn't
        // parse.
        if (body.type() == util::JSON::Type::Object) return true;
    } catch (const std::exception&) {
    }
    refuse(x, 400, "bad request body");
    return false;
}

// True when the receipt names the transaction, the product and the account's
// hash, for the expected bundle ("" accepts any).
bool receiptMatches(const std::string& receiptText, const std::string& bundleId, const std::string& storeId,
                    const std::string& productId, const std::string& accountHash) {
    std::string bytes;
    if (!decodeBase64(receiptText, bytes)) return false;
    try {
        const util::JSON receipt = util::JSON::parse(bytes);
        if (!bundleId.empty() && receipt.getString("bundleId") != bundleId) return false;
        // All three values must agree within a single transaction; matches spread over several
        // entries don't count. An exception while reading the receipt is treated as no match.
        for (const util::JSON& t : receipt.getArray("transactions"))
            if (t.getString("id") == storeId && t.getString("productId") == productId &&
                t.getString("userName") == accountHash)
                return true;
    } catch (const std::exception&) {
    }
    return false;
}

}  // namespace

// Checks the request, then the receipt, then looks for an earlier answer to the same store
// transaction, and only then takes a scripted status or credits a voucher. That order keeps
// rejected and repeated posts from using up scripted answers.
void CommerceService::purchase(Exchange& x) {
    std::string account;
    if (!authorised(x, account)) return;
    util::JSON body;
    if (!readBody(x, body)) return;
    const std::string* productId = body.tryGetString("productId");
    const std::string* receipt = body.tryGetString("receipt");
    const std::string* storeId = body.tryGetString("storeTransactionId");
    const util::JSON* restore = body.tryGet("restore");
    // token and transactionId must be present as strings, though their values aren't used below.
    // restore must be a real boolean.
    if (!productId || !receipt || !storeId || !body.tryGetString("token") || !body.tryGetString("transactionId") ||
        !restore || restore->type() != util::JSON::Type::Bool) {
        refuse(x, 400, "bad purchase request");
        return;
    }
    // Held from reading the wallet to writing it back, so two posts of one store transaction can't
    // both find it uncredited.
    std::lock_guard<std::mutex> g(lock_);
    // Stays empty when the account has no catalog or the catalog names no bundle, and then a
    // receipt for any bundle passes.
    std::string bundleId;
    const util::JSON catalog = server_.section("catalog");
    if (const util::JSON* mine = catalogFor(catalog, account))
        if (const std::string* b = mine->tryGetString("bundleId")) bundleId = *b;
    if (!receiptMatches(*receipt, bundleId, *storeId, *productId, accountHash(account))) {
        refuse(x, 400, "receipt rejected");
        return;
    }
    util::JSON wallet = server_.section("wallet");
    util::JSON& credits = accountWallet(wallet, account)["credits"];
    util::JSON out(util::JSON::Type::Object);
    // The store transaction id is the key that prevents double credit: a known one gets its stored
    // answer back with the same receiptId and no new voucher.
    if (const util::JSON* first = credits.tryGet(*storeId)) {
        out = *first;
        // out is separate from the stored credit, so the changed status goes into this answer
        // only.
        if (restore->asBool()) out["status"] = util::JSON("RESTORED");
        answer(x, 200, out.toString());
        return;
    }
    std::string status = "SUCCEEDED";
    if (!script_.empty()) {
        status = script_.front();
        script_.pop_front();
    }
    out["status"] = status;
    out["receiptId"] = util::JSON("");
    // WAITING is not recorded, so the next post of this transaction is handled as new. With only
    // "WAITING" scripted, the first post waits and the second is credited.
    if (status == "WAITING") {
        answer(x, 200, out.toString());
        return;
    }
    if (status == "SUCCEEDED") {
        // Receipts and vouchers draw on one counter: in a fresh wallet the receipt is "r1" and its
        // voucher "v2".
        const std::string receiptId = newId(wallet, "r");
        out["receiptId"] = receiptId;
        makeVoucher(wallet, account, *productId, 0, receiptId);
    }
    // Other statuses are stored too, so a transaction answered "FAILED" keeps that answer and gets
    // no voucher. The account is looked up again because the wallet has gained members since
    // credits was taken.
    accountWallet(wallet, account)["credits"][*storeId] = out;
    server_.setSection("wallet", wallet);
    // Changed after saving, so the stored credit still says SUCCEEDED and a later post without
    // restore gets that.
    if (restore->asBool() && status == "SUCCEEDED") out["status"] = util::JSON("RESTORED");
    answer(x, 200, out.toString());
}

// Removes one voucher from the caller's own list; another account's voucher id gives 404. The
// purchase's credit record stays, so posting that purchase again doesn't bring the voucher back.
void CommerceService::consume(Exchange& x) {
    std::string account;
    if (!authorised(x, account)) return;
    util::JSON body;
    if (!readBody(x, body)) return;
    const std::string* id = body.tryGetString("voucherId");
    if (!id) {
        refuse(x, 400, "bad consume request");
        return;
    }
    std::lock_guard<std::mutex> g(lock_);
    util::JSON wallet = server_.section("wallet");
    util::JSON::Array& list = accountWallet(wallet, account)["vouchers"].asArray();
    for (auto it = list.begin(); it != list.end(); ++it) {
        const std::string* vid = it->tryGetString("id");
        if (!vid || *vid != *id) continue;
        const util::JSON* consumable = it->tryGet("consumable");
        // A missing or non-boolean flag counts as not consumable, and the voucher stays in the
        // list.
        if (!consumable || consumable->type() != util::JSON::Type::Bool || !consumable->asBool()) {
            refuse(x, 409, "voucher not consumable");
            return;
        }
        // Erasing ends the life of it, vid and consumable, so the loop must not go on after this.
        list.erase(it);
        server_.setSection("wallet", wallet);
        answer(x, 204, "");
        return;
    }
    refuse(x, 404, "no such voucher");
}

// The redeemed mark belongs to the code and not to an account, so once one account has used a
// code, the others get 409 as well.
void CommerceService::redeem(Exchange& x) {
    std::string account;
    if (!authorised(x, account)) return;
    util::JSON body;
    if (!readBody(x, body)) return;
    const std::string* code = body.tryGetString("code");
    if (!code || code->empty()) {
        refuse(x, 400, "bad code");
        return;
    }
    std::lock_guard<std::mutex> g(lock_);
    util::JSON wallet = server_.section("wallet");
    util::JSON* entry = wallet["codes"].tryGet(*code);
    if (!entry) {
        refuse(x, 404, "no such code");
        return;
    }
    if (entry->getBool("redeemed")) {
        refuse(x, 409, "code already redeemed");
        return;
    }
    (*entry)["redeemed"] = true;
    // Taken as its own string before makeVoucher changes the wallet that entry points into.
    const std::string productId = entry->getString("productId");
    const util::JSON v = makeVoucher(wallet, account, productId, 3, *code);
    // The mark and the voucher are saved in one write, so neither is stored without the other.
    server_.setSection("wallet", wallet);
    util::JSON out(util::JSON::Type::Object);
    out["voucherId"] = v.getString("id");
    answer(x, 200, out.toString());
}

// Only reads the rule and grants nothing, so it takes no lock.
void CommerceService::verifyReward(Exchange& x, const std::string& ruleId) {
    std::string account;
    if (!authorised(x, account)) return;
    const util::JSON wallet = server_.section("wallet");
    const util::JSON* rule = wallet.tryGet("rewards") ? wallet.get("rewards").tryGet(ruleId) : nullptr;
    if (!rule) {
        refuse(x, 404, "no such reward");
        return;
    }
    util::JSON out(util::JSON::Type::Object);
    out["id"] = ruleId;
    // Passed on as stored, so zero or a negative number reaches the client unchanged.
    out["nextAvailability"] = rule->get("nextAvailability");
    answer(x, 200, out.toString());
}

// Grants a voucher when the rule is available. The rule itself isn't changed, so it stays
// reportable until setReward gives it a later time.
void CommerceService::reportReward(Exchange& x, const std::string& ruleId) {
    std::string account;
    if (!authorised(x, account)) return;
    std::lock_guard<std::mutex> g(lock_);
    util::JSON wallet = server_.section("wallet");
    const util::JSON* rule = wallet.tryGet("rewards") ? wallet.get("rewards").tryGet(ruleId) : nullptr;
    if (!rule) {
        refuse(x, 404, "no such reward");
        return;
    }
    // A rule set to 30 is refused with 409; one set to 0 or -5 goes on to the voucher.
    if (rule->get("nextAvailability").asNumber().doubleValue > 0) {
        refuse(x, 409, "reward not available");
        return;
    }
    const std::string productId = rule->getString("productId");
    const util::JSON v = makeVoucher(wallet, account, productId, 1, ruleId);
    server_.setSection("wallet", wallet);
    util::JSON out(util::JSON::Type::Object);
    out["voucherId"] = v.getString("id");
    answer(x, 200, out.toString());
}

}  // namespace cloudsim
