// The account endpoints over the "accounts" section:
// {"accounts": {id: account}, "refreshTokens": {token: id}, "accessTokens": {token: id},
//  "links": {"provider:networkId": id}, "devices": {persistentGuid: id}, "next": n}.
// A session login without a refresh token finds the account of the device id it
// sends ("devices"), and creates one only for a device not seen before, so a token
// lost on the client (a kill after the rotation, a 401) does not lose the account.
#include <cloudsim/AccountService.h>

#include <cloudsim/IdentityService.h>
#include <cloudsim/Server.h>

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace cloudsim {

using util::JSON;

namespace {

// Goes out as expiresIn with each token pair. The token tables keep no issue time, so looking a
// token up does not depend on this value.
constexpr int EXPIRES_IN = 3600;

// Two lowercase digits per byte, high half first: the byte 0x4f gives "4f", so n bytes give 2n
// characters.
std::string hexOf(const unsigned char* p, size_t n) {
    static const char* const DIGITS = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += DIGITS[p[i] >> 4];
        out += DIGITS[p[i] & 15];
    }
    return out;
}

// Tokens and account ids are drawn from here: 20 random bytes become 40 hex digits. A failing
// generator throws rather than returning predictable bytes.
std::string randomHex() {
    unsigned char bytes[20];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    return hexOf(bytes, sizeof bytes);
}

// The digest is 20 raw bytes, so the result is 40 hex digits, the form stored as an image's hash.
std::string sha1Hex(const std::string& bytes) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return hexOf(digest, sizeof digest);
}

// An explicitly typed empty object, so that it prints as an object even when no member is ever
// added.
JSON object() { return JSON(JSON::Type::Object); }

// Only fills in the answer; it does not end the handler. Callers therefore write "return
// fail(...)", which works because both sides are void.
void fail(Exchange& x, int status, const std::string& message) {
    x.status = status;
    JSON body = object();
    body["message"] = message;
    x.responseBody = body.toString();
}

// Takes the first pair of that name from x.query. An absent key and an empty value both give "",
// and the handlers treat the two alike.
std::string formValue(const Exchange& x, const std::string& key) {
    for (const auto& q : x.query)
        if (q.first == key) return q.second;
    return "";
}

// The section's member of the given name as an object (created when missing).
JSON& member(JSON& section, const char* name) {
    // The result refers into section, so assignments through it change the section the caller
    // later stores. A member of another type is replaced by an empty object, not reported.
    JSON* m = section.tryGet(name);
    if (!m || m->type() != JSON::Type::Object) {
        section[name] = object();
        m = section.tryGet(name);
    }
    return *m;
}

// Read-only counterpart of member: a missing table, an unknown key or a value that is not a string
// all give "". An empty key is turned away first, so a missing token or device id can't match an
// entry. The string is returned by value and stays usable after the entry is removed.
std::string lookup(const JSON& section, const char* table, const std::string& key) {
    if (key.empty()) return "";
    const JSON::Object* t = section.tryGetObject(table);
    if (!t) return "";
    const JSON* v = section.get(table).tryGet(key);
    return v && v->type() == JSON::Type::String ? v->asString() : "";
}

}  // namespace

// Each handler keeps this, so the service has to outlive the server's use of these routes.
AccountService::AccountService(Server& server) : server_(server) {
    server_.route("POST", "/session/1/apps/{app}/sessions", [this](Exchange& x) { sessionLogin(x); });
    server_.route("POST", "/identity/3.0/refresh", [this](Exchange& x) { refresh(x); });
    server_.route("GET", "/identity/3.0/profile/own", [this](Exchange& x) { getProfile(x); });
    server_.route("POST", "/identity/3.0/profile/own", [this](Exchange& x) { postProfile(x); });
    server_.route("POST", "/identity/2.0/external/auth", [this](Exchange& x) { externalAuth(x); });
}

// The caller holds lock_ and stores the section afterwards; until then the account exists only in
// the section passed in. The id is "acc-" and 16 hex digits, the public id "pub-" and 12 from a
// separate draw, so neither can be derived from the other. The three arrays are created here
// because addImageAsset and link append to them.
std::string AccountService::newAccountLocked(JSON& section, const JSON& personal) {
    const std::string id = "acc-" + randomHex().substr(0, 16);
    JSON account = object();
    account["accountId"] = id;
    account["publicAccountId"] = "pub-" + randomHex().substr(0, 12);
    account["personal"] = personal.type() == JSON::Type::Object ? personal : object();
    account["imageAssets"] = JSON(JSON::Type::Array);
    account["socialNetworks"] = JSON(JSON::Type::Array);
    account["externalNetworks"] = JSON(JSON::Type::Array);
    account["disabled"] = false;
    member(section, "accounts")[id] = account;
    return id;
}

// Adds one access and one refresh token to the section, which the caller must store while still
// holding lock_. Earlier access tokens of the account stay in the table, so several logins can be
// in use together.
JSON AccountService::issueTokensLocked(JSON& section, const std::string& accountId) {
    const std::string access = randomHex(), refresh = randomHex();
    member(section, "accessTokens")[access] = accountId;
    member(section, "refreshTokens")[refresh] = accountId;
    // The other services accept the account's token as they accept the device's.
    server_.identity().acceptAccessToken(access);
    JSON auth = object();
    auth["accessToken"] = access;
    auth["refreshToken"] = refresh;
    auth["expiresIn"] = EXPIRES_IN;
    return auth;
}

// Builds what clients see from the stored entry, leaving out internal members such as "disabled".
JSON AccountService::profileOf(const JSON& account) {
    JSON p = object();
    p["accountId"] = account.get("accountId");
    p["publicAccountId"] = account.get("publicAccountId");
    JSON personal = account.get("personal");
    // The avatar members are derived on each read and appear only when there is an image: account
    // "acc-1" with one asset gets avatarId "avatar-acc-1", and without assets it gets neither
    // member.
    if (account.get("imageAssets").size() > 0) {
        personal["avatarId"] = "avatar-" + account.getString("accountId");
        personal["imageAssets"] = account.get("imageAssets");
    }
    p["personal"] = personal;
    p["socialNetworks"] = account.get("socialNetworks");
    p["externalNetworks"] = account.get("externalNetworks");
    return p;
}

// Locks, then leaves the work to newAccountLocked. The split is needed because sessionLogin
// creates accounts while already holding lock_, and std::mutex can't be locked twice by one
// thread.
std::string AccountService::createAccount(const JSON& personal) {
    std::lock_guard<std::mutex> g(lock_);
    JSON section = server_.section("accounts");
    const std::string id = newAccountLocked(section, personal);
    server_.setSection("accounts", section);
    return id;
}

// Adds only a refresh token, with no access token beside it. It serves for one login or one
// refresh, since both remove the token they are given.
std::string AccountService::issueRefreshToken(const std::string& accountId) {
    std::lock_guard<std::mutex> g(lock_);
    JSON section = server_.section("accounts");
    const std::string token = randomHex();
    member(section, "refreshTokens")[token] = accountId;
    server_.setSection("accounts", section);
    return token;
}

// Changes only the flag, which sessionLogin reads at the next login; the account's tokens stay in
// their tables.
void AccountService::setDisabled(const std::string& accountId, bool disabled) {
    std::lock_guard<std::mutex> g(lock_);
    JSON section = server_.section("accounts");
    member(section, "accounts")[accountId]["disabled"] = disabled;
    server_.setSection("accounts", section);
}

// Appends to the list newAccountLocked created, so images keep the order in which they were added.
// The values are stored as given, without comparing hash or size with any real image.
void AccountService::addImageAsset(const std::string& accountId, const std::string& url, const std::string& hash,
                                   long long size, int dimension) {
    std::lock_guard<std::mutex> g(lock_);
    JSON section = server_.section("accounts");
    JSON asset = object();
    asset["url"] = url;
    asset["hash"] = hash;
    asset["size"] = static_cast<int64_t>(size);
    asset["dimension"] = dimension;
    member(section, "accounts")[accountId]["imageAssets"].asArray().push_back(asset);
    server_.setSection("accounts", section);
}

// Takes no lock itself, since addImageAsset does. The route is added before the image is listed,
// so a profile never names this URL before it can be served.
void AccountService::addAvatar(const std::string& accountId, const std::string& name, const std::string& bytes,
                               int dimension, long long declaredSize) {
    const std::string path = "/avatars/" + name;
    // The handler holds its own copy of the bytes, because the caller's string may be gone when a
    // request arrives.
    server_.route("GET", path, [bytes](Exchange& x) {
        x.contentType = "image/png";
        x.responseBody = bytes;
    });
    // The hash is always that of the real bytes, while the size can be made to differ: for 70
    // bytes, -1 lists 70, 10 lists 10 and 0 lists 0.
    addImageAsset(accountId, server_.url() + path, sha1Hex(bytes),
                  declaredSize < 0 ? static_cast<long long>(bytes.size()) : declaredSize, dimension);
}

// Records the link twice: in "links", where externalAuth finds the account from the network id,
// and in the account's two network lists, which its profile shows. The table holds one account per
// key, so the latest link decides.
void AccountService::link(const std::string& provider, const std::string& networkId, const std::string& accountId) {
    std::lock_guard<std::mutex> g(lock_);
    JSON section = server_.section("accounts");
    member(section, "links")[provider + ":" + networkId] = accountId;
    JSON& account = member(section, "accounts")[accountId];
    JSON network = object();
    network["provider"] = provider;
    network["id"] = networkId;
    account["externalNetworks"].asArray().push_back(network);
    account["socialNetworks"].asArray().push_back(network);
    server_.setSection("accounts", section);
}

// Takes lock_ itself, as the other public methods do, so code already holding it must call lookup
// directly.
std::string AccountService::accountOfRefreshToken(const std::string& token) const {
    std::lock_guard<std::mutex> g(lock_);
    return lookup(server_.section("accounts"), "refreshTokens", token);
}

std::string AccountService::accountOfAccessToken(const std::string& token) const {
    std::lock_guard<std::mutex> g(lock_);
    return lookup(server_.section("accounts"), "accessTokens", token);
}

// An unknown id gives a default-constructed JSON; has is asked first so that get is reached only
// for an existing account.
JSON AccountService::profile(const std::string& accountId) const {
    std::lock_guard<std::mutex> g(lock_);
    const JSON section = server_.section("accounts");
    const JSON::Object* accounts = section.tryGetObject("accounts");
    if (!accounts || !section.get("accounts").has(accountId)) return JSON();
    return profileOf(section.get("accounts").get(accountId));
}

// The "accounts" table appears with the first account, so a missing table counts as 0.
size_t AccountService::accountCount() const {
    std::lock_guard<std::mutex> g(lock_);
    const JSON section = server_.section("accounts");
    const JSON::Object* accounts = section.tryGetObject("accounts");
    return accounts ? accounts->size() : 0;
}

// Checks the whole request before taking lock_, then settles the account, the disabled flag and
// the tokens in one locked pass, so two logins can't both use the same refresh token.
void AccountService::sessionLogin(Exchange& x) {
    JSON body;
    try {
        body = JSON::parse(x.body);
    } catch (const JSON::JSONException&) {
        return fail(x, 400, "malformed body");
    }
    const JSON::Object* access = body.type() == JSON::Type::Object ? body.tryGetObject("access") : nullptr;
    if (!access) return fail(x, 400, "no access definition");
    const JSON& a = body.get("access");
    const std::string* clientId = a.tryGetString("clientId");
    const std::string* salt = a.tryGetString("clientSalt");
    const std::string* signature = a.tryGetString("clientSignature");
    // The null tests come first because the signature is computed from the dereferenced salt and
    // client id. A missing value and a wrong signature get the same answer.
    if (!clientId || !salt || !signature ||
        IdentityService::expectedSignature(server_.options().secret, *salt, *clientId) != *signature)
        return fail(x, 400, "bad client signature");
    // The member must be present even when the client has no token: {"token": null} asks for a
    // login by device, a string for a login by token, and anything else is 400.
    const JSON* refresh = body.tryGet("refresh");
    const JSON* token = refresh && refresh->type() == JSON::Type::Object ? refresh->tryGet("token") : nullptr;
    if (!token || (token->type() != JSON::Type::Null && token->type() != JSON::Type::String))
        return fail(x, 400, "no refresh member");

    // The device id is optional. Without it a login that has no token gets a new account, and
    // nothing is remembered under "devices".
    const std::string* device = a.tryGetString("persistentGuid");
    const std::string deviceId = device ? *device : "";

    std::lock_guard<std::mutex> g(lock_);
    JSON section = server_.section("accounts");
    std::string accountId;
    if (token->type() == JSON::Type::String) {
        accountId = lookup(section, "refreshTokens", token->asString());
        if (accountId.empty()) return fail(x, 401, "unknown refresh token");
        member(section, "refreshTokens").remove(token->asString());  // refresh tokens are used once
    } else {
        // A device entry counts only if its account still exists; otherwise a new account takes
        // its place.
        accountId = lookup(section, "devices", deviceId);
        if (accountId.empty() || !member(section, "accounts").has(accountId))
            accountId = newAccountLocked(section, object());
    }
    // The device's account is the one it last logged in as.
    if (!deviceId.empty()) member(section, "devices")[deviceId] = accountId;
    const JSON& account = member(section, "accounts")[accountId];
    // This return comes before setSection, so a refused login stores nothing: the refresh token is
    // not used up and the device keeps its previous account.
    if (account.type() != JSON::Type::Object || (account.has("disabled") && account.getBool("disabled")))
        return fail(x, 403, DISABLED_MESSAGE);
    JSON answer = object();
    JSON segments(JSON::Type::Array);
    // The same two values go out as the text "3, 7" from refresh and externalAuth, so a change
    // here concerns those as well.
    segments.asArray().push_back(JSON(3));
    segments.asArray().push_back(JSON(7));
    answer["segments"] = segments;
    answer["userAuth"] = issueTokensLocked(section, accountId);
    // The account is looked up again because issueTokensLocked may have added tables to the
    // section since the reference above was taken.
    answer["profile"] = profileOf(member(section, "accounts").get(accountId));
    answer["config"] = server_.section("configuration");
    // The token removal, device entry, new account and new tokens are stored together, before the
    // answer that tells the client about them.
    server_.setSection("accounts", section);
    x.responseBody = answer.toString();
}

// Exchanges a refresh token for a new pair. The access token is checked with the identity service,
// not in the "accessTokens" table, so one that belongs to no account is enough. An unknown refresh
// token is 403 here, while sessionLogin answers 401.
void AccountService::refresh(Exchange& x) {
    if (!server_.identity().isValidAccessToken(x.header("X-Access-Token"))) return fail(x, 401, "unauthorized");
    const std::string token = formValue(x, "refreshToken");
    if (formValue(x, "level1RefreshToken").empty()) return fail(x, 400, "no level-1 refresh token");
    std::lock_guard<std::mutex> g(lock_);
    JSON section = server_.section("accounts");
    const std::string accountId = lookup(section, "refreshTokens", token);
    if (accountId.empty()) return fail(x, 403, "unknown refresh token");
    // The old token goes and the new pair comes in the same stored section, so a second request
    // with the old token gets 403.
    member(section, "refreshTokens").remove(token);
    const JSON auth = issueTokensLocked(section, accountId);
    JSON answer = auth;
    answer["segment"] = std::string("3, 7");
    server_.setSection("accounts", section);
    x.responseBody = answer.toString();
}

void AccountService::getProfile(Exchange& x) {
    // Asks the account table, not the identity service: a token that is valid elsewhere but
    // belongs to no account gets 401.
    const std::string accountId = accountOfAccessToken(x.header("X-Access-Token"));
    if (accountId.empty()) return fail(x, 401, "unauthorized");
    x.responseBody = profile(accountId).toString();
}

// Merges the posted personal values into the stored ones and answers with the resulting profile.
void AccountService::postProfile(Exchange& x) {
    const std::string accountId = accountOfAccessToken(x.header("X-Access-Token"));
    if (accountId.empty()) return fail(x, 401, "unauthorized");
    JSON model;
    try {
        model = JSON::parse(formValue(x, "model"));
    } catch (const JSON::JSONException&) {
        return fail(x, 400, "malformed model");
    }
    const JSON::Object* personal = model.type() == JSON::Type::Object ? model.tryGetObject("personal") : nullptr;
    if (!personal) return fail(x, 400, "no personal values");
    {
        // The inner block releases lock_ before profile below takes it again; without it the
        // request would deadlock.
        std::lock_guard<std::mutex> g(lock_);
        JSON section = server_.section("accounts");
        JSON& stored = member(section, "accounts")[accountId]["personal"];
        // Values that are not posted stay: stored {"a":1,"b":2} with posted {"b":3} becomes
        // {"a":1,"b":3}.
        for (const auto& m : *personal) stored[m.first] = m.second;
        server_.setSection("accounts", section);
    }
    x.responseBody = profile(accountId).toString();
}

// A network id already linked decides the account: if "net:42" belongs to acc-b, a caller logged
// in as acc-a receives tokens for acc-b. If it is not linked yet, it is linked to acc-a, which
// gets the new tokens.
void AccountService::externalAuth(Exchange& x) {
    const std::string current = accountOfAccessToken(x.header("X-Access-Token"));
    if (current.empty()) return fail(x, 401, "unauthorized");
    JSON body;
    try {
        body = JSON::parse(x.body);
    } catch (const JSON::JSONException&) {
        return fail(x, 400, "malformed body");
    }
    // Each pointer is looked up only if the one before it was found, so a non-null userId also
    // proves that provider is not null.
    const std::string* provider = body.type() == JSON::Type::Object ? body.tryGetString("provider") : nullptr;
    const JSON::Object* attributes = provider ? body.tryGetObject("externalAttributes") : nullptr;
    const std::string* userId = attributes ? body.get("externalAttributes").tryGetString("userId") : nullptr;
    if (!userId || userId->empty() || provider->empty()) return fail(x, 400, "no provider or user id");
    std::string accountId = accountOfLinkOrEmpty(*provider, *userId);
    if (accountId.empty()) {
        link(*provider, *userId, current);
        accountId = current;
    }
    // Taken only now, because accountOfLinkOrEmpty and link each lock for themselves.
    std::lock_guard<std::mutex> g(lock_);
    JSON section = server_.section("accounts");
    JSON answer = issueTokensLocked(section, accountId);
    answer["segment"] = std::string("3, 7");
    server_.setSection("accounts", section);
    x.responseBody = answer.toString();
}

// The key must be built exactly as link builds it, provider first and a colon between.
std::string AccountService::accountOfLinkOrEmpty(const std::string& provider, const std::string& networkId) const {
    std::lock_guard<std::mutex> g(lock_);
    return lookup(server_.section("accounts"), "links", provider + ":" + networkId);
}

}  // namespace cloudsim
