// The device login endpoint. The signature is recomputed here with OpenSSL from
// the shared scheme constants only, so a fault in the client's digests shows.
#include <cloudsim/IdentityService.h>
#include <cloudsim/Server.h>

#include <core/SignatureScheme.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <vector>

namespace cloudsim {

// Positions matter twice: keysInOrder compares the form with this table index by index, and access
// reads the values by the same indexes (0, 1, 2, 4 and 5). Moving an entry therefore changes both
// what is accepted and what is read.
const char* const IdentityService::FIXED_KEYS[11] = {"clientId",       "clientSignature", "clientSalt",
                                                      "clientVersion",  "persistentGuid",  "installationId",
                                                      "deviceType",     "os",              "osVersion",
                                                      "sdkVersion",     "tessloVersion"};
const char* const IdentityService::OPTIONAL_KEYS[5] = {"distributionChannel", "locale", "utcOffset", "definition",
                                                        "buildId"};

namespace {

// Two upper-case digits per byte, high half first: 0x4F gives "4F". The signature is compared as
// text, so the case is part of the contract with the client.
std::string hex(const unsigned char* p, size_t n) {
    static const char* const DIGITS = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += DIGITS[p[i] >> 4];
        out += DIGITS[p[i] & 15];
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Form decoding: "+" is a blank, "%XX" a byte; false for a broken escape.
bool decode(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            out += ' ';
        } else if (in[i] == '%') {
            // Both digits must lie inside the text: "%41" has size 3 and passes at i = 0, while
            // "%4" has size 2 and is refused.
            if (i + 2 >= in.size()) return false;
            const int h = hexValue(in[i + 1]), l = hexValue(in[i + 2]);
            if (h < 0 || l < 0) return false;
            out += static_cast<char>(h * 16 + l);
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

bool parseForm(const std::string& body, std::vector<std::pair<std::string, std::string>>& pairs) {
    if (body.empty()) return true;
    size_t start = 0;
    // With "<=" a trailing "&" still yields one last, empty piece, which has no "=" and fails the
    // form: for "a=1&" start becomes 4, equal to the size. Without the "&" start ends one past the
    // size and the loop stops.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string piece = body.substr(start, end - start);
        const size_t eq = piece.find('=');
        if (eq == std::string::npos) return false;
        std::string key, value;
        if (!decode(piece.substr(0, eq), key) || !decode(piece.substr(eq + 1), value)) return false;
        pairs.emplace_back(key, value);
        start = end + 1;
    }
    return true;
}

// The keys must be the fixed ones in order, then optional ones in their order.
bool keysInOrder(const std::vector<std::pair<std::string, std::string>>& pairs) {
    if (pairs.size() < 11) return false;
    for (size_t i = 0; i < 11; ++i)
        if (pairs[i].first != IdentityService::FIXED_KEYS[i]) return false;
    // next only moves forward, which enforces both order and uniqueness. After "locale" (index 1)
    // it is 2, so a following "distributionChannel" or a second "locale" runs it up to 5 and the
    // form is refused.
    size_t next = 0;
    for (size_t i = 11; i < pairs.size(); ++i) {
        while (next < 5 && pairs[i].first != IdentityService::OPTIONAL_KEYS[next]) ++next;
        if (next == 5) return false;
        ++next;
    }
    return true;
}

// 24 random bytes give a token of 48 hex digits. A failing generator throws rather than handing
// out a predictable token.
std::string randomToken() {
    unsigned char bytes[24];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    return hex(bytes, sizeof bytes);
}

}  // namespace

// The registered handler keeps this pointer, so the service has to live as long as the server
// dispatches requests to it.
IdentityService::IdentityService(Server& server) : server_(server) {
    server_.route("POST", "/identity/2.0/access", [this](Exchange& x) { access(x); });
}

void IdentityService::setExpiresIn(int seconds) {
    std::lock_guard<std::mutex> g(lock_);
    expiresIn_ = seconds;
}

void IdentityService::setSegment(const std::string& segment) {
    std::lock_guard<std::mutex> g(lock_);
    segment_ = segment;
}

size_t IdentityService::issuedCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return issued_;
}

util::JSON IdentityService::devices() const {
    const util::JSON section = server_.section("identity");
    const util::JSON* d = section.tryGet("devices");
    return d ? *d : util::JSON(util::JSON::Type::Object);
}

// Reads a copy of the stored section, so tokens loaded from the state file count as well as those
// issued in this run. The empty token is refused before any lookup.
bool IdentityService::isValidAccessToken(const std::string& token) const {
    if (token.empty()) return false;
    const util::JSON section = server_.section("identity");
    const util::JSON* tokens = section.tryGet("accessTokens");
    return tokens && tokens->has(token);
}

void IdentityService::acceptAccessToken(const std::string& token) {
    // section() returns a copy and setSection() replaces the whole section, so the lock must span
    // both. Otherwise two callers could start from the same copy and the later write would drop
    // the other's token.
    std::lock_guard<std::mutex> g(lock_);
    util::JSON section = server_.section("identity");
    section["accessTokens"][token] = true;
    server_.setSection("identity", section);
}

std::string IdentityService::expectedSignature(const std::string& secret, const std::string& saltHex,
                                               const std::string& clientId) {
    if (saltHex.size() != 40) return "";
    // The key starts as SHA-1 over the secret followed by the 20 raw salt bytes, not their 40 hex
    // digits. After the further rounds it keys an HMAC-SHA1 over the client id.
    std::string material = secret;
    for (size_t i = 0; i < 40; i += 2) {
        const int h = hexValue(saltHex[i]), l = hexValue(saltHex[i + 1]);
        if (h < 0 || l < 0 || saltHex[i] >= 'a' || saltHex[i + 1] >= 'a') return "";
        material += static_cast<char>(h * 16 + l);
    }
    unsigned char key[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(material.data()), material.size(), key);
    // Starts at 1 because the digest above is the first round. Each further round hashes only the
    // 20 bytes of the previous one, in place.
    for (int i = 1; i < qvs::signature::ITERATIONS; ++i) SHA1(key, sizeof key, key);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    HMAC(EVP_sha1(), key, sizeof key, reinterpret_cast<const unsigned char*>(clientId.data()), clientId.size(), mac,
         &macLength);
    return hex(mac, macLength);
}

void IdentityService::access(Exchange& x) {
    std::vector<std::pair<std::string, std::string>> form;
    if (!parseForm(x.body, form) || !keysInOrder(form)) {
        x.status = 400;
        x.responseBody = "{\"error\":\"bad access form\"}";
        return;
    }
    // The fixed indexes are valid only because keysInOrder has already established at least 11
    // pairs with these keys in these places.
    const std::string& clientId = form[0].second;
    if (expectedSignature(server_.options().secret, form[2].second, clientId) != form[1].second) {
        x.status = 401;
        x.responseBody = "{\"error\":\"bad client signature\"}";
        return;
    }
    // Covers the settings, the counter and the read-change-write of the section. The server's own
    // lock is taken inside section() and setSection(), so the order is this lock first, then the
    // server's.
    std::lock_guard<std::mutex> g(lock_);
    util::JSON answer;
    const std::string access = randomToken();
    answer["accessToken"] = access;
    answer["refreshToken"] = randomToken();
    answer["expiresIn"] = expiresIn_;
    answer["segment"] = segment_;
    ++issued_;

    util::JSON section = server_.section("identity");
    section["devices"][form[4].second] = form[5].second;  // persistentGuid -> installationId
    section["accessTokens"][access] = true;
    // Stored before the answer is written: if saving throws, the server's route step answers 500
    // and the client does not receive these tokens.
    server_.setSection("identity", section);
    x.responseBody = answer.toString();
}

}  // namespace cloudsim
