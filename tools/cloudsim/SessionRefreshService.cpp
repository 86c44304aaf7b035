/*
 * Answers session-refresh POSTs through a chain of checks: body, environment, signature, then
 * refresh token. The first check that fails decides the error answer. A request that passes them
 * all gets a random access token, which is also remembered so that SessionServices::authorised can
 * recognise it later through isSessionToken. Known refresh tokens sit in the server's state
 * section, while issued tokens, accepted environments and the lifetime are members guarded by
 * lock_, because handlers run on worker threads.
 */
#include <cloudsim/SessionRefreshService.h>

#include <cloudsim/Server.h>
#include <cloudsim/SessionServices.h>
#include <util/JSON.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace cloudsim {

namespace {

// Turns 24 random bytes into 48 lowercase hex digits, high half first, so 0xa7 becomes "a7". It
// throws when the generator fails, so a token is never built from an unfilled buffer.
std::string freshToken() {
    unsigned char bytes[24];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

void answer(Exchange& x, int status, const std::string& error) {
    x.status = status;
    util::JSON body(util::JSON::Type::Object);
    body["error"] = util::JSON(error);
    x.responseBody = body.toString();
}

// The application id of ".../apps/<id>/...".
std::string appIdOf(const std::string& path) {
    const size_t at = path.find("/apps/");
    if (at == std::string::npos) return "";
    // The 6 skips "/apps/" itself: "/session/1/apps/42/sessions/refresh" gives "42". An id that
    // ends the path runs to the end of the string.
    const size_t start = at + 6, end = path.find('/', start);
    return path.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

SessionRefreshService::SessionRefreshService(Server& server) : server_(server) {
    server.route("POST", "/session/1/apps/{app}/sessions/refresh", [this](Exchange& x) { refresh(x); });
}

void SessionRefreshService::addRefreshToken(const std::string& token) {
    // Held across the read, the change and the write back, so two concurrent calls cannot
    // overwrite each other's token. Tokens are keys of an object, so adding one twice leaves a
    // single entry.
    std::lock_guard<std::mutex> g(lock_);
    util::JSON section = server_.section("sessionRefresh");
    if (section.isNull()) section = util::JSON(util::JSON::Type::Object);
    section["refreshTokens"][token] = util::JSON(true);
    server_.setSection("sessionRefresh", section);
}

void SessionRefreshService::setExpiresIn(int seconds) {
    std::lock_guard<std::mutex> g(lock_);
    expiresIn_ = seconds;
}

std::vector<std::string> SessionRefreshService::environments() const {
    std::lock_guard<std::mutex> g(lock_);
    return environments_;
}

std::vector<std::string> SessionRefreshService::issuedTokens() const {
    std::lock_guard<std::mutex> g(lock_);
    return issued_;
}

bool SessionRefreshService::isSessionToken(const std::string& token) const {
    std::lock_guard<std::mutex> g(lock_);
    for (const std::string& t : issued_)
        if (t == token) return true;
    return false;
}

std::string SessionRefreshService::expectedSignature(const std::string& secret, const std::string& env) {
    return SessionServices::sign(secret, env);
}

std::string SessionRefreshService::decodeEnv(const std::string& env) {
    // Padded Base64 comes in groups of four characters. This check also keeps the two index reads
    // from the end of env in range.
    if (env.empty() || env.size() % 4 != 0) return "";
    std::string standard = env;
    for (char& c : standard) {
        // EVP_DecodeBlock reads the standard alphabet, so the URL-safe characters are translated
        // first. Input already using "+" or "/" is refused.
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
        else if (c == '+' || c == '/') return "";
    }
    std::string out(env.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(standard.data()), static_cast<int>(standard.size()));
    if (n < 0) return "";
    size_t size = static_cast<size_t>(n);
    // EVP_DecodeBlock counts padding as decoded zero bytes. "QQ==" therefore reports three bytes,
    // and removing one for each "=" leaves just "A".
    if (env[env.size() - 1] == '=') --size;
    if (env[env.size() - 2] == '=') --size;
    out.resize(size);
    return out;
}

bool SessionRefreshService::validEnvironment(const std::string& text, const std::string& appId) {
    try {
        const util::JSON env = util::JSON::parse(text);
        const util::JSON& app = env.get("app");
        // The results are dropped on purpose: these reads only check the fields, and an exception
        // from one becomes false below.
        for (const char* key : {"appId", "version", "distributionChannel", "buildId", "zimbuSdkVersion",
                                "definition", "installationId"})
            app.getString(key);
        const util::JSON& device = env.get("device");
        for (const char* key : {"deviceType", "os", "osVersion", "id"}) device.getString(key);
        device.get("utcOffset").checkType(util::JSON::Type::Number);
        return app.getString("appId") == appId && device.getString("id").size() == 40;
    } catch (const std::exception&) {
        return false;
    }
}

void SessionRefreshService::refresh(Exchange& x) {
    util::JSON body;
    try {
        // Reading all three strings here sends a malformed body to the 400 answer, before the
        // later steps use the same fields.
        body = util::JSON::parse(x.body);
        body.getString("env");
        body.getString("signature");
        body.getString("refreshToken");
    } catch (const std::exception&) {
        answer(x, 400, "bad request body");
        return;
    }
    const std::string& env = body.getString("env");
    const std::string text = decodeEnv(env);
    if (text.empty() || !validEnvironment(text, appIdOf(x.path))) {
        answer(x, 400, "bad environment");
        return;
    }
    // The signature covers the env string exactly as sent, not its decoded text, so re-encoding
    // the same JSON differently needs a new signature.
    if (body.getString("signature") != expectedSignature(server_.options().secret, env)) {
        answer(x, 401, "signature mismatch");
        return;
    }
    const util::JSON section = server_.section("sessionRefresh");
    const util::JSON* tokens = section.isNull() ? nullptr : section.tryGet("refreshTokens");
    // Only the key's presence counts. The token is not used up, so the same one can refresh again.
    if (!tokens || !tokens->has(body.getString("refreshToken"))) {
        answer(x, 401, "unknown refresh token");
        return;
    }
    const std::string access = freshToken();
    int expiresIn;
    {
        // The text, the token and the lifetime are handled under one lock, which is released
        // before the answer is built.
        std::lock_guard<std::mutex> g(lock_);
        environments_.push_back(text);
        issued_.push_back(access);
        expiresIn = expiresIn_;
    }
    util::JSON out(util::JSON::Type::Object);
    out["accessToken"] = util::JSON(access);
    out["accessTokenExpiresIn"] = util::JSON(static_cast<int64_t>(expiresIn));
    x.responseBody = out.toString();
}

}  // namespace cloudsim
