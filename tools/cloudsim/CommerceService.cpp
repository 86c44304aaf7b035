/*
 * Keeps catalogs, wallets, codes and reward rules in the server's "catalog" and "wallet" sections
 * and holds the helpers that the purchase, code and reward handlers share. A change reads a
 * section, edits that value and hands it back with setSection, under lock_ so that no other change
 * falls in between. The helpers that take a wallet edit only what they are given: saving it is the
 * caller's job. Handlers call authorised first and use the account it fills in to choose the
 * catalog and the wallet.
 */
#include <cloudsim/CommerceService.h>

#include <cloudsim/AccountService.h>

#include <cloudsim/IdentityService.h>
#include <cloudsim/Server.h>
#include <payment/CommerceEndpoints.h>

#include <openssl/evp.h>

namespace cloudsim {
namespace {

namespace ep = qvs::payment::endpoints;

void answer(Exchange& x, int status, const std::string& body) {
    x.status = status;
    x.responseBody = body;
}

void refuse(Exchange& x, int status, const char* why) {
    util::JSON body(util::JSON::Type::Object);
    body["error"] = util::JSON(why);
    answer(x, status, body.toString());
}

// Treats a member of the wrong type like a missing one, so callers need a single null test.
const util::JSON* member(const util::JSON& object, const char* key, util::JSON::Type type) {
    const util::JSON* v = object.tryGet(key);
    return v && v->type() == type ? v : nullptr;
}

}  // namespace

CommerceService::CommerceService(Server& server) : server_(server) {
    const std::string app = "{app}";
    server.route("GET", ep::CATALOG_PRODUCTS.serverPath(app), [this](Exchange& x) { products(x); });
    server.route("POST", ep::PURCHASE.serverPath(app), [this](Exchange& x) { purchase(x); });
    server.route("GET", ep::VOUCHERS.serverPath(app), [this](Exchange& x) { listVouchers(x); });
    server.route("POST", ep::CONSUME_VOUCHER.serverPath(app), [this](Exchange& x) { consume(x); });
    server.route("POST", ep::REDEEM_CODE.serverPath(app), [this](Exchange& x) { redeem(x); });
    // Reward routes contain the rule id itself, so each rule already in the wallet needs its own
    // pair; setReward adds the pairs for later ones.
    const util::JSON wallet = server.section("wallet");
    if (const util::JSON::Object* rules = wallet.tryGetObject("rewards"))
        for (const auto& r : *rules) routeReward(r.first);
}

std::string CommerceService::accountHash(const std::string& account) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(account.data(), account.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* const HEX = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0x4f becomes "4f", and the 32 bytes of SHA-256 give 64 characters.
        // Receipts are compared with this as plain text, so the letter case matters.
        out += HEX[digest[i] >> 4];
        out += HEX[digest[i] & 15];
    }
    return out;
}

// The result points into catalog, so the caller must keep that value alive while using it; callers
// hold the section in a local for this reason.
const util::JSON* CommerceService::catalogFor(const util::JSON& catalog, const std::string& account) {
    const util::JSON* accounts = catalog.tryGet("accounts");
    if (!accounts) return nullptr;
    // An account's own entry wins even when it has no products; it isn't merged with the shared
    // one.
    if (const util::JSON* mine = accounts->tryGet(account)) return mine;
    return accounts->tryGet("");
}

// Needs both a valid token and a non-empty second header. On failure the 401 is already set and
// account is untouched, so handlers simply return.
bool CommerceService::authorised(Exchange& x, std::string& account) const {
    const std::string token = x.header("X-Access-Token");
    if (server_.identity().isValidAccessToken(token) && !x.header("Wexel-Sgs").empty()) {
        // An account's token names its account; a device's names none ("").
        account = server_.accounts().accountOfAccessToken(token);
        return true;
    }
    refuse(x, 401, "unauthorized");
    return false;
}

void CommerceService::routeReward(const std::string& ruleId) {
    // The server sees the rule id decoded.
    server_.route("GET", ep::VERIFY_REWARD.serverPath("{app}", ruleId),
                  [this, ruleId](Exchange& x) { verifyReward(x, ruleId); });
    server_.route("POST", ep::REPORT_REWARD.serverPath("{app}", ruleId),
                  [this, ruleId](Exchange& x) { reportReward(x, ruleId); });
}

// Hands out the wallet's next number, counting from 1 when none is stored. With nextId 7 and
// prefix "v" it returns "v7" and leaves 8. The number is used up only once the caller saves the
// wallet.
std::string CommerceService::newId(util::JSON& wallet, const char* prefix) {
    const util::JSON* n = wallet.tryGet("nextId");
    const int64_t id = n && n->type() == util::JSON::Type::Number ? n->asNumber().intValue : 1;
    wallet["nextId"] = util::JSON(id + 1);
    return prefix + std::to_string(id);
}

// Creates the account's entry and its two containers when missing, so callers can append or search
// without checks. The reference points into the given wallet.
util::JSON& CommerceService::accountWallet(util::JSON& wallet, const std::string& account) {
    util::JSON& a = wallet["accounts"][account];
    if (!a.has("vouchers")) a["vouchers"] = util::JSON(util::JSON::Type::Array);
    if (!a.has("credits")) a["credits"] = util::JSON(util::JSON::Type::Object);
    return a;
}

// Builds a voucher and appends it to the given wallet without saving. Callers hold lock_ and call
// setSection afterwards. sourceType is 0 for a purchase, 1 for a reward and 3 for a code, and
// sourceId is the receipt id, rule id or code.
util::JSON CommerceService::makeVoucher(util::JSON& wallet, const std::string& account, const std::string& productId,
                                        int sourceType, const std::string& sourceId) {
    util::JSON v(util::JSON::Type::Object);
    v["id"] = newId(wallet, "v");
    v["productId"] = productId;
    // These defaults stand when the catalog lacks the product or the member, so an unlisted
    // product still yields a consumable voucher.
    v["consumable"] = true;
    v["clientData"] = util::JSON();
    const util::JSON catalog = server_.section("catalog");
    if (const util::JSON* mine = catalogFor(catalog, account))
        if (const util::JSON::Array* list = mine->tryGetArray("products"))
            for (const util::JSON& p : *list) {
                const std::string* id = p.tryGetString("productId");
                // The search goes on after a match, so with duplicate entries the last one that
                // has a member decides it.
                if (!id || *id != productId) continue;
                if (const util::JSON* data = p.tryGet("clientData")) v["clientData"] = *data;
                if (const util::JSON* k = member(p, "consumable", util::JSON::Type::Bool)) v["consumable"] = *k;
            }
    v["sourceType"] = sourceType;
    v["sourceId"] = sourceId;
    accountWallet(wallet, account)["vouchers"].asArray().push_back(v);
    return v;
}

// Account "" sets the catalog used by accounts without their own. Other accounts' entries are
// kept.
void CommerceService::setCatalog(const std::string& account, const std::string& bundleId,
                                 const util::JSON& products) {
    std::lock_guard<std::mutex> g(lock_);
    util::JSON catalog = server_.section("catalog");
    util::JSON& mine = catalog["accounts"][account];
    mine["bundleId"] = bundleId;
    mine["products"] = products;
    server_.setSection("catalog", catalog);
}

void CommerceService::addVoucher(const std::string& account, const util::JSON& voucher) {
    std::lock_guard<std::mutex> g(lock_);
    util::JSON wallet = server_.section("wallet");
    // Stored as given: the id isn't checked against those newId hands out, and the counter doesn't
    // move.
    accountWallet(wallet, account)["vouchers"].asArray().push_back(voucher);
    server_.setSection("wallet", wallet);
}

void CommerceService::addCode(const std::string& code, const std::string& productId) {
    std::lock_guard<std::mutex> g(lock_);
    util::JSON wallet = server_.section("wallet");
    wallet["codes"][code]["productId"] = productId;
    // Adding a known code again clears its mark, so it can be redeemed once more.
    wallet["codes"][code]["redeemed"] = false;
    server_.setSection("wallet", wallet);
}

void CommerceService::setReward(const std::string& ruleId, double nextAvailability, const std::string& productId) {
    {
        std::lock_guard<std::mutex> g(lock_);
        util::JSON wallet = server_.section("wallet");
        wallet["rewards"][ruleId]["nextAvailability"] = nextAvailability;
        wallet["rewards"][ruleId]["productId"] = productId;
        server_.setSection("wallet", wallet);
    }
    // Done after the rule is saved, so the first request on the new route finds it.
    routeReward(ruleId);
}

void CommerceService::scriptPurchaseAnswers(const std::vector<std::string>& statuses) {
    std::lock_guard<std::mutex> g(lock_);
    // Appended behind statuses still waiting; purchase takes them from the front, one for each new
    // transaction.
    script_.insert(script_.end(), statuses.begin(), statuses.end());
}

// Takes lock_ itself, and std::mutex can't be locked twice by one thread, so it must not be called
// with the lock held. Looking up an unknown account gives an empty array and creates no entry.
util::JSON CommerceService::vouchers(const std::string& account) const {
    std::lock_guard<std::mutex> g(lock_);
    util::JSON wallet = server_.section("wallet");
    if (const util::JSON* a = wallet.tryGet("accounts"))
        if (const util::JSON* mine = a->tryGet(account))
            if (const util::JSON* v = mine->tryGet("vouchers")) return *v;
    return util::JSON(util::JSON::Type::Array);
}

size_t CommerceService::purchaseCredits(const std::string& account) const {
    size_t n = 0;
    // Kept in a local because the loop walks an array inside it.
    const util::JSON list = vouchers(account);
    // Counts the vouchers now in the list whose sourceType is the number 0, adding 1 for each.
    // Consumed vouchers have left the list, and entries without a numeric sourceType are passed
    // over.
    for (const util::JSON& v : list.asArray())
        if (const util::JSON* t = member(v, "sourceType", util::JSON::Type::Number)) n += t->asNumber().intValue == 0;
    return n;
}

void CommerceService::products(Exchange& x) {
    std::string account;
    if (!authorised(x, account)) return;
    const util::JSON catalog = server_.section("catalog");
    util::JSON out(util::JSON::Type::Object);
    // Set beforehand so the answer has a "products" list even when the account has no catalog.
    out["products"] = util::JSON(util::JSON::Type::Array);
    if (const util::JSON* mine = catalogFor(catalog, account))
        if (const util::JSON* p = mine->tryGet("products")) out["products"] = *p;
    answer(x, 200, out.toString());
}

void CommerceService::listVouchers(Exchange& x) {
    std::string account;
    if (!authorised(x, account)) return;
    util::JSON out(util::JSON::Type::Object);
    out["vouchers"] = vouchers(account);
    answer(x, 200, out.toString());
}

}  // namespace cloudsim
