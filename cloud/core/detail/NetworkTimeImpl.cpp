/*
 * Asks the session service for the time and accepts it only if its signature matches one computed
 * here from the client secret. The constructor derives the signing key once, sync sends the
 * request, and checkNetworkTimeAnswer turns status and body into a result whose ok flag picks the
 * callback to post.
 */
#include <core/detail/NetworkTimeImpl.h>

#include <exception>

#include <core/Exception.h>
#include <core/ServiceRequest.h>
#include <core/Signature.h>
#include <core/SignatureScheme.h>
#include <util/Base64.h>
#include <util/JSON.h>

namespace qvs {

namespace detail {

std::string networkTimeSigningKey(const std::string& clientSecret) {
    std::string key = clientSecret;
    // Only short secrets are padded; a longer one is used whole, not cut.
    if (key.size() < signature::SIGNING_KEY_LENGTH) key.resize(signature::SIGNING_KEY_LENGTH, signature::KEY_FILLER);
    return key;
}

NetworkTimeResult checkNetworkTimeAnswer(int status, const std::string& body, const std::string& signingKey) {
    NetworkTimeResult result;
    try {
        // Exceptions in this block all end as code 500, a non-200 status included; code 400 is
        // kept for a signature that differs.
        if (status != 200) throw Exception("Failed to get network time: " + body, status);
        const util::JSON answer = util::JSON::parse(body);
        const util::JSON& time = answer.get("time");
        time.checkType(util::JSON::Type::Number);
        const unsigned long long t = static_cast<unsigned long long>(time.asNumber().intValue);
        const std::string& sent = answer.getString("signature");
        // The signature covers the decimal text of the integer time, not the body. Padding is
        // stripped before comparing: a 32-byte digest encodes to 44 characters with one '=', so 43
        // are compared.
        std::string expected = util::Base64::encode(Signature::hmacSha256(signingKey, std::to_string(t)));
        while (!expected.empty() && expected.back() == '=') expected.pop_back();
        if (expected == sent) {
            result.ok = true;
            result.time = t;
        } else {
            result.code = 400;
            result.message = "Signature didn't match";
        }
    } catch (const std::exception& e) {
        result.code = 500;
        result.message = e.what();
    }
    return result;
}

}  // namespace detail

// identity must not be null, since the secret is read from it here. The key is not derived again
// later.
NetworkTime::Impl::Impl(const std::shared_ptr<IdentitySessionBase>& identity)
    : AsyncServiceBase("NetworkTime"),
      identity_(identity),
      signingKey_(detail::networkTimeSigningKey(identity->getServerUrl().clientSecret)) {}

NetworkTime::Impl::~Impl() {
    unlinkRun();
    // Must finish before signingKey_ is destroyed, as the answer handler reads it through this.
    stopThread();
}

void NetworkTime::Impl::sync(const NetworkTime::OnTime& onTime, const NetworkTime::OnError& onError) {
    ServiceRequest request("session", "1", "time", true);
    httpGet(
        identity_, request,
        [this, onTime, onError](const net::HttpResponse&& response) {
            detail::NetworkTimeResult r = detail::checkNetworkTimeAnswer(response.statusCode, response.body, signingKey_);
            if (r.ok) {
                if (onTime) post([onTime, r] { onTime(r.time); });
            } else if (onError) {
                post([onError, r] { onError(r.code, r.message); });
            }
        },
        [this, onError](const net::HttpError&& error) {
            if (!onError) return;
            const std::string message = error.message;
            // Code -1 marks a request that failed without an answer to check, apart from the 400
            // and 500 of a checked one.
            post([onError, message] { onError(-1, message); });
        },
        false);
}

}  // namespace qvs
