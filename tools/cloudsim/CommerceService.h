// cloudsim's commerce endpoints: a catalog and a wallet per account (the state
// file's "catalog" and "wallet" sections), receipt checks, a store transaction
// credited once (a repeat gets the first answer), scripted purchase answers,
// codes and reward rules. Device tokens carry no account id: their requests
// belong to the account "" (whose hash the client puts into its payments).
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <util/JSON.h>

namespace cloudsim {

class Server;
struct Exchange;

class CommerceService {
public:
    explicit CommerceService(Server& server);

    // Fixtures. products: [{"productId", "token", "clientData"?, "consumable"?}].
    void setCatalog(const std::string& account, const std::string& bundleId, const util::JSON& products);
    // A voucher as the wallet lists it ({"id", "productId", "consumable", "clientData", "sourceType", "sourceId"}).
    void addVoucher(const std::string& account, const util::JSON& voucher);
    void addCode(const std::string& code, const std::string& productId);
    // nextAvailability in seconds; 0 or less: the reward can be reported now.
    void setReward(const std::string& ruleId, double nextAvailability, const std::string& productId);
    // Answers of the next purchase posts that pass the receipt check, in order
    // ("WAITING", "FAILED", "EXPIRED", "REFUNDED", or any text); then credits.
    void scriptPurchaseAnswers(const std::vector<std::string>& statuses);

    // The account's vouchers; how many vouchers purchases have credited so far.
    util::JSON vouchers(const std::string& account) const;
    size_t purchaseCredits(const std::string& account) const;

    // The lower-case hex SHA-256 of an account id, as receipts carry it.
    static std::string accountHash(const std::string& account);
    // The account's catalog section, else the one every account shares (account ""); null when none.
    static const util::JSON* catalogFor(const util::JSON& catalog, const std::string& account);

private:
    bool authorised(Exchange& x, std::string& account) const;
    void routeReward(const std::string& ruleId);
    std::string newId(util::JSON& wallet, const char* prefix);
    util::JSON& accountWallet(util::JSON& wallet, const std::string& account);
    util::JSON makeVoucher(util::JSON& wallet, const std::string& account, const std::string& productId,
                           int sourceType, const std::string& sourceId);

    void products(Exchange& x);
    void purchase(Exchange& x);
    void listVouchers(Exchange& x);
    void consume(Exchange& x);
    void redeem(Exchange& x);
    void verifyReward(Exchange& x, const std::string& ruleId);
    void reportReward(Exchange& x, const std::string& ruleId);

    Server& server_;
    mutable std::mutex lock_;  // guards the script and every read-modify-write of the sections
    std::deque<std::string> script_;
};

}  // namespace cloudsim
