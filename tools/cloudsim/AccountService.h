// cloudsim's player accounts: the session login (POST /session/1/apps/{app}/sessions,
// the "access" definition's signature checked; without a refresh token it finds
// the account of the definition's device id, or makes one), the level-2 token refresh, the
// account's own profile, its avatar images and the social-network link
// ("external/auth"). State in the "accounts" section; the configuration table
// the logins answer with is the "configuration" section.
#pragma once

#include <mutex>
#include <string>

#include <util/JSON.h>

namespace cloudsim {

class Server;
struct Exchange;

class AccountService {
public:
    static constexpr const char* DISABLED_MESSAGE = "Account doesn't exist or is disabled.";

    explicit AccountService(Server& server);

    // A new account; personal values as given. Returns its account id.
    std::string createAccount(const util::JSON& personal);
    // A refresh token that logs in as the account.
    std::string issueRefreshToken(const std::string& accountId);
    // A disabled account's logins are answered 403 with DISABLED_MESSAGE.
    void setDisabled(const std::string& accountId, bool disabled);
    // Serves bytes at GET /avatars/<name> and lists the image in the account's
    // profile with the bytes' SHA-1 and declaredSize (-1: the true size).
    void addAvatar(const std::string& accountId, const std::string& name, const std::string& bytes,
                   int dimension, long long declaredSize = -1);
    // An image listed with exactly this URL (no route is added).
    void addImageAsset(const std::string& accountId, const std::string& url, const std::string& hash,
                       long long size, int dimension);
    // Links provider:networkId to the account, as external/auth does.
    void link(const std::string& provider, const std::string& networkId, const std::string& accountId);

    // The account of a refresh or access token ("" when unknown).
    std::string accountOfRefreshToken(const std::string& token) const;
    std::string accountOfAccessToken(const std::string& token) const;
    // The profile JSON the server hands out for an account.
    util::JSON profile(const std::string& accountId) const;
    size_t accountCount() const;
    // The account linked to provider:networkId ("" when none).
    std::string accountOfLinkOrEmpty(const std::string& provider, const std::string& networkId) const;

private:
    void sessionLogin(Exchange& x);
    void refresh(Exchange& x);
    void getProfile(Exchange& x);
    void postProfile(Exchange& x);
    void externalAuth(Exchange& x);

    // Under lock_: the account's section entry, tokens issued for it.
    std::string newAccountLocked(util::JSON& section, const util::JSON& personal);
    util::JSON issueTokensLocked(util::JSON& section, const std::string& accountId);
    static util::JSON profileOf(const util::JSON& account);

    Server& server_;
    mutable std::mutex lock_;  // serialises every read-modify-write of the section
};

}  // namespace cloudsim
