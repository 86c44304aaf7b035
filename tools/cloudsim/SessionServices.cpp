/*
 * Serves the configuration, the signed time, log uploads and push registrations, with authorised
 * as the first step of each handler. What clients upload is recorded under lock_, and the getters
 * return copies, so a test can read while worker threads add more. The sign helper serves both the
 * time answer and SessionRefreshService's signature check, so changing it changes both protocols.
 */
#include <cloudsim/SessionServices.h>

#include <cloudsim/IdentityService.h>
#include <cloudsim/Server.h>
#include <cloudsim/SessionRefreshService.h>
#include <core/SignatureScheme.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <ctime>
#include <strings.h>

namespace cloudsim {

SessionServices::SessionServices(Server& server) : server_(server) {
    server.route("GET", "/configuration/1.0/sessions/my", [this](Exchange& x) { configuration(x); });
    server.route("GET", "/session/1/apps/{app}/time", [this](Exchange& x) { time(x); });
    server.route("POST", "/tracer/1/apps/{app}/logs/sdk", [this](Exchange& x) { logs(x); });
    server.route("POST", "/push2/1/apps/{app}/devices/register", [this](Exchange& x) { registerDevice(x); });
    server.route("POST", "/push2/1/apps/{app}/devices/unregister", [this](Exchange& x) { unregisterDevice(x); });
}

// Presence is tracked apart from the value, because header() returns "" for an absent line. The
// two token kinds need opposite shapes: an identity token must come with the segment line, and a
// refreshed one is refused if it has it.
bool SessionServices::authorised(Exchange& x) const {
    bool hasToken = false, hasSegment = false;
    for (const auto& h : x.headers) {
        hasToken = hasToken || strcasecmp(h.first.c_str(), "X-Access-Token") == 0;
        hasSegment = hasSegment || strcasecmp(h.first.c_str(), "Wexel-Sgs") == 0;
    }
    const std::string token = x.header("X-Access-Token");
    if (hasToken && hasSegment && server_.identity().isValidAccessToken(token)) return true;
    // A refreshed session's token comes without a segment line.
    if (hasToken && !hasSegment && server_.refresh().isSessionToken(token)) return true;
    x.status = 401;
    x.responseBody = "{\"error\":\"unauthorized\"}";
    return false;
}

void SessionServices::configuration(Exchange& x) {
    if (!authorised(x)) return;
    util::JSON config = server_.section("configuration");
    // Read anew for each request, so a changed section shows in the next answer.
    util::JSON answer(util::JSON::Type::Object);
    answer["config"] = config;
    x.responseBody = answer.toString();
}

std::string SessionServices::sign(const std::string& secret, const std::string& message) {
    // A short secret is filled up at its end to the signing key length; a longer one is used
    // whole.
    std::string key = secret;
    while (key.size() < qvs::signature::SIGNING_KEY_LENGTH) key += qvs::signature::KEY_FILLER;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &length);
    // Base64 needs four characters per three bytes, plus the terminating zero EVP_EncodeBlock
    // writes. The 32-byte SHA-256 digest gives 44 characters, and 43 remain once the single "=" is
    // dropped.
    unsigned char text[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int n = EVP_EncodeBlock(text, digest, static_cast<int>(length));
    std::string out(reinterpret_cast<char*>(text), static_cast<size_t>(n));
    for (char& c : out) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!out.empty() && out.back() == '=') out.pop_back();
    return out;
}

std::string SessionServices::timeSignature(const std::string& secret, unsigned long long time) {
    // The signed message is the decimal text of the time, so 1700000000 is signed as those ten
    // digits.
    return sign(secret, std::to_string(time));
}

void SessionServices::setTime(unsigned long long seconds) {
    std::lock_guard<std::mutex> g(lock_);
    time_ = seconds;
}

void SessionServices::time(Exchange& x) {
    if (!authorised(x)) return;
    unsigned long long now;
    {
        std::lock_guard<std::mutex> g(lock_);
        // The clock is read once, so the time sent and the time signed are the same number even if
        // a second passes in between.
        now = time_ ? time_ : static_cast<unsigned long long>(std::time(nullptr));
    }
    util::JSON answer(util::JSON::Type::Object);
    answer["time"] = util::JSON(static_cast<int64_t>(now));
    answer["signature"] = util::JSON(timeSignature(server_.options().secret, now));
    x.responseBody = answer.toString();
}

void SessionServices::logs(Exchange& x) {
    if (!authorised(x)) return;
    std::lock_guard<std::mutex> g(lock_);
    batches_.push_back(x.body);
    x.status = 204;
}

void SessionServices::registerDevice(Exchange& x) {
    if (!authorised(x)) return;
    // Parsing comes before the lock and the append, so a malformed body leaves the device list
    // unchanged.
    const util::JSON body = util::JSON::parse(x.body);  // a parse failure answers 500
    std::lock_guard<std::mutex> g(lock_);
    devices_.asArray().push_back(body);
    x.responseBody = "{}";
}

void SessionServices::unregisterDevice(Exchange& x) {
    if (!authorised(x)) return;
    std::lock_guard<std::mutex> g(lock_);
    // Only the call is counted: the body is not read, and the registered devices stay in the list.
    ++unregistered_;
    x.responseBody = "{}";
}

std::vector<std::string> SessionServices::logBatches() const {
    std::lock_guard<std::mutex> g(lock_);
    return batches_;
}

util::JSON SessionServices::pushDevices() const {
    std::lock_guard<std::mutex> g(lock_);
    return devices_;
}

size_t SessionServices::unregisterCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return unregistered_;
}

}  // namespace cloudsim
