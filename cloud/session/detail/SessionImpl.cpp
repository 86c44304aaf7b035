/*
 * Sends a session's signed refresh request, turns the answer into an access token with an expiry,
 * and lets callers block until that has happened. An update reaches refresh through
 * refreshAccessToken; the callbacks store the outcome, then wake the waiting thread. A session
 * without a refresh token asks its token source instead, on the calling thread. Tokens and expiry
 * change under tokenLock_, while updateLock_ lets one update run at a time. Success is read from
 * the expiry: a later time than now means a usable token, 0 means none.
 */
#include <session/detail/SessionImpl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>

#include <core/DefaultTimeout.h>
#include <core/JsonBody.h>
#include <core/LogMask.h>
#include <core/Log.h>
#include <core/Request.h>
#include <core/SdkVersion.h>
#include <core/ServerLogger.h>
#include <core/Signature.h>
#include <core/SignatureScheme.h>
#include <core/Utils.h>
#include <lang/Clock.h>
#include <lang/Log.h>
#include <net/TransportSettings.h>
#include <pf/DeviceInfo.h>
#include <pf/InstallationID.h>
#include <util/Base64.h>
#include <util/JSON.h>

namespace qvs {

namespace {

const char* const kTag = "Session";
const char* const kFile = "session/SessionImpl";

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

namespace detail {

bool parseTokenAnswer(const std::string& body, std::string& token, int32_t& expiresIn, std::string& error) {
    try {
        const util::JSON answer = util::JSON::parse(body);
        const std::string& text = answer.getString("accessToken");
        const util::JSON& seconds = answer.get("accessTokenExpiresIn");
        // A lifetime sent as text, such as "60", throws here and makes the whole answer
        // unreadable.
        seconds.checkType(util::JSON::Type::Number);
        // Wraps like the 32-bit read it is; a value past the range is the server's fault.
        expiresIn = static_cast<int32_t>(static_cast<uint32_t>(seconds.asNumber().intValue));
        // Assigned after both fields were read, so an answer with a missing or mistyped field
        // leaves the caller's token as it was.
        token = text;
        return true;
    } catch (const std::exception& e) {
        error = answerFailureText(e);  // the answer carries the access token
        return false;
    }
}

bool asksForDebugLogging(const std::string& body) {
    try {
        const util::JSON answer = util::JSON::parse(body);
        // Valid JSON that is not an object, such as [1], holds no flag and ends here before the
        // lookup by name.
        if (answer.type() != util::JSON::Type::Object) return false;
        const util::JSON* flag = answer.tryGet("sdkDebugLoggingEnabled");
        // The type is tested before the value is read, so the string "true" does not count as the
        // flag.
        return flag && flag->type() == util::JSON::Type::Bool && flag->asBool();
    } catch (const std::exception&) {
        return false;  // not JSON: ignored
    }
}

}  // namespace detail

SessionImpl::SessionImpl(const IdentitySessionParameters& parameters, const std::string& refreshToken,
                         const Session::AccessTokenSource& source)
    : service_(new core::AsyncServiceBase("Session")),
      parameters_(parameters),
      refreshToken_(refreshToken),
      source_(source) {}

SessionImpl::~SessionImpl() {
    // The response callbacks hold a plain this, so the worker is stopped here, while the fields
    // they use still exist.
    service_->unlinkRun();
    service_->stopThread();
}

std::string SessionImpl::getEnvironment(const IdentitySessionParameters& p) {
    pf::DeviceInfo device;
    util::JSON app(util::JSON::Type::Object);
    app["appId"] = util::JSON(p.appId);
    app["version"] = util::JSON(p.version);
    app["distributionChannel"] = util::JSON(p.distributionChannel);
    app["buildId"] = util::JSON(p.build);
    app["zimbuSdkVersion"] = util::JSON(SDK_VERSION.text);
    app["definition"] = util::JSON(p.definition);
    app["installationId"] = util::JSON(pf::getInstallationID());
    util::JSON dev(util::JSON::Type::Object);
    dev["deviceType"] = util::JSON(device.getDeviceModel());
    dev["os"] = util::JSON(device.getOSName());
    dev["osVersion"] = util::JSON(device.getOSVersion());
    dev["id"] = util::JSON(Utils::getDeviceId());
    // The cast picks a 64-bit integer for the JSON value, so the offset is sent as a number.
    dev["utcOffset"] = util::JSON(static_cast<int64_t>(Utils::getUtcOffset()));
    util::JSON env(util::JSON::Type::Object);
    env["app"] = app;
    env["device"] = dev;
    const std::string text = env.toString(false);
    qvs::log(kTag, kFile, "getEnvironment", __LINE__, "Environment json = %s", text.c_str());
    return text;
}

std::string SessionImpl::createSignature(const std::string& key, const std::string& message) {
    // Works on a copy that is only ever lengthened: a 31-character key gets one filler character,
    // a 32-character key stays as it is, and a longer one is used whole.
    std::string padded = key;
    if (padded.size() < signature::SIGNING_KEY_LENGTH)
        padded.resize(signature::SIGNING_KEY_LENGTH, signature::KEY_FILLER);
    // The 32-byte digest encodes to 44 characters ending in one "=", which the loop below removes
    // to leave 43.
    std::string text = util::Base64::encode(Signature::hmacSha256(padded, message));
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

Session::ErrorCode SessionImpl::errorCodeOf(int status) {
    switch (status) {
        case 400: return Session::BAD_REQUEST;
        case 401:
        case 403: return Session::UNAUTHORIZED;
        case 404: return Session::NOT_FOUND;
        case 410: return Session::GONE;
        case 460: return Session::STATUS_460;
        // Statuses without a code of their own, such as 402 or 500, share the code that an
        // unreadable 200 answer gets in refreshAccessToken.
        default: return Session::UNEXPECTED_ANSWER;
    }
}

// Switches server logging on and never off: an answer without the flag, or with it false, returns
// before anything changes.
void SessionImpl::checkDebugLogging(const std::string& body) {
    if (!detail::asksForDebugLogging(body)) return;
    // The logger is called before tokenLock_ is taken, so the lock is not held across foreign
    // code. It gets a weak pointer and so does not keep the session alive.
    ServerLogger::getInstance().setIdentity(std::weak_ptr<IdentitySessionBase>(self_.lock()));
    Guard g(tokenLock_);
    serverLogging_ = true;
}

bool SessionImpl::isServerLoggingEnabled() const {
    Guard g(tokenLock_);
    return serverLogging_;
}

// Posts the request on the session's worker and reports through one of the two callbacks, either
// of which may be empty. It stores no token itself; that is left to the caller's onSuccess.
void SessionImpl::refresh(std::string refreshToken, const IdentitySessionParameters& p, const OnBody& onSuccess,
                          const OnCode& onError) {
    Request request(p.serverUrl + "/session/1/apps/" + p.appId + "/sessions/refresh");
    request.setTimeout(requestTimeout_);
    const std::string env = util::Base64::encode(getEnvironment(p));
    util::JSON body(util::JSON::Type::Object);
    body["env"] = util::JSON(env);
    // The "env" value as sent is what the server checks the signature against.
    body["signature"] = util::JSON(createSignature(p.clientSecret, env));
    body["refreshToken"] = util::JSON(refreshToken);
    request.setBody(JsonBody(body));
    service_->httpPost(
        request,
        [this, onSuccess, onError](const net::HttpResponse&& response) {
            // Runs before the status is looked at, so an error answer can carry the logging flag
            // too.
            checkDebugLogging(response.body);
            if (response.statusCode == 200) {
                if (!onSuccess) return;
                qvs::log(kTag, kFile, "operator()", __LINE__, "refreshSession() success");
                onSuccess(response.body);
                return;
            }
            qvs::log(kTag, kFile, "operator()", __LINE__, "refresh() error: %s", response.body.c_str());
            if (onError) onError(errorCodeOf(response.statusCode));
        },
        [onError](const net::HttpError&& error) {
            qvs::log(kTag, kFile, "operator()", __LINE__, "refresh() error: %s", error.message.c_str());
            // Reached when the exchange failed without an HTTP status, hence a code that
            // errorCodeOf never returns.
            if (onError) onError(Session::NO_ANSWER);
        },
        false);
}

bool SessionImpl::storeTokenAnswer(const std::string& body, std::string& error, AccessToken* stored) {
    std::string token;
    int32_t seconds = 0;
    // Failure leaves the stored token and expiry alone. Each caller decides what follows:
    // refreshAccessToken zeroes the expiry, the token source branch of updateAccessToken keeps the
    // old token.
    if (!detail::parseTokenAnswer(body, token, seconds, error)) return false;
    Guard g(tokenLock_);
    // Widened before multiplying, since a 32-bit product would overflow above 2147483 seconds.
    // With the clock at 5000 and 60 seconds granted, the expiry is 65000.
    expiry_ = lang::currentTimeMillis() + static_cast<int64_t>(seconds) * 1000;
    accessToken_ = token;
    // Copied under the same lock, so the caller gets the token and expiry of this answer even if
    // another thread stores a new pair right after.
    if (stored) *stored = AccessToken(accessToken_, expiry_);
    return true;
}

void SessionImpl::refreshAccessToken(const OnToken& onToken, const OnCode& onError) {
    std::string token;
    {
        Guard g(tokenLock_);
        // Copied so that tokenLock_ is free again before the request is made; the callbacks need
        // it to store their result.
        token = refreshToken_;
    }
    refresh(
        token, parameters_,
        [this, onToken, onError](const std::string& body) {
            AccessToken stored("", 0);
            std::string error;
            if (storeTokenAnswer(body, error, &stored)) {
                if (onToken) onToken(stored);
                return;
            }
            lang::log::log(kTag, kFile, "operator()", __LINE__, lang::log::ERROR,
                           "response JSON parsing failed: '%s'", error.c_str());
            {
                Guard g(tokenLock_);
                // Zeroed before onError runs, so a caller woken by it already sees the token as
                // invalid. The token text itself stays.
                expiry_ = 0;
            }
            if (onError) onError(Session::UNEXPECTED_ANSWER);
        },
        [this, onError](Session::ErrorCode code) {
            qvs::log(kTag, kFile, "operator()", __LINE__, "getNewAccessToken() error: %d", static_cast<int>(code));
            {
                Guard g(tokenLock_);
                expiry_ = 0;
            }
            if (onError) onError(code);
        });
}

int SessionImpl::waitLimitMillis() const {
    int timeout = core::effectiveTimeout(requestTimeout_);
    // With no positive timeout the client's idle timeout applies, capped at 600000 ms so that the
    // wait stays finite. The minimum is taken in 64 bits before narrowing to int.
    if (timeout <= 0) timeout = static_cast<int>(std::min<long long>(net::defaultIdleTimeoutMillis(), 600000));
    return timeout + WAIT_MARGIN_MS;
}

// Blocks until the token is renewed or the attempt has failed, and reports neither: callers look
// at the expiry afterwards. A caller that finds updateLock_ free renews even a token that is still
// valid.
void SessionImpl::updateAccessToken() {
    std::unique_lock<std::recursive_mutex> update(updateLock_, std::try_to_lock);
    if (!update.owns_lock()) {
        update.lock();  // another thread is updating: wait for its result
        Guard g(tokenLock_);
        // The other thread's token is good, so no second request is sent. If that update failed,
        // the expiry is not in the future and this thread goes on to try for itself, now holding
        // updateLock_.
        if (expiry_ > lang::currentTimeMillis()) return;
    }
    std::string refreshToken;
    {
        Guard g(tokenLock_);
        refreshToken = refreshToken_;
    }
    if (!refreshToken.empty()) {
        {
            Guard g(tokenLock_);
            // An expiry equal to now already counts as expired, so the old token is not taken for
            // valid while the request is under way.
            expiry_ = lang::currentTimeMillis();
            accessToken_.clear();
        }
        // Shared with the callbacks, which may outlive this call when the wait gives up.
        struct Wait {
            std::mutex lock;
            std::condition_variable done;
            // Remembers an answer that arrives before the wait below begins; the notification
            // alone would be lost.
            bool finished = false;
        };
        auto wait = std::make_shared<Wait>();
        auto finish = [wait] {
            std::lock_guard<std::mutex> g(wait->lock);
            wait->finished = true;
            wait->done.notify_all();
        };
        // Both outcomes just end the wait. By the time either callback runs, refreshAccessToken
        // has stored the new token or zeroed the expiry.
        refreshAccessToken(
            [finish](const AccessToken&) {
                qvs::log(kTag, kFile, "operator()", __LINE__, "Successfully updated access token");
                finish();
            },
            [finish](Session::ErrorCode code) {
                lang::log::log(kTag, kFile, "operator()", __LINE__, lang::log::ERROR,
                               "Failed to update access token: %d", static_cast<int>(code));
                finish();
            });
        std::unique_lock<std::mutex> g(wait->lock);
        // tokenLock_ must not be held here, or the worker could not store the answer being waited
        // for. The predicate keeps a spurious wake-up from ending the wait early.
        if (!wait->done.wait_for(g, std::chrono::milliseconds(waitLimitMillis()), [&] { return wait->finished; })) {
            lang::log::log(kTag, kFile, "updateAccessToken", __LINE__, lang::log::ERROR,
                           "Failed to update access token: %d", static_cast<int>(Session::NO_ANSWER));
            Guard t(tokenLock_);
            expiry_ = 0;
        }
    } else if (!source_) {
        qvs::log(kTag, kFile, "updateAccessToken", __LINE__, "Unable to update access token (missing a refresh token)");
        Guard g(tokenLock_);
        expiry_ = 0;
    } else {
        std::string error;
        // The source runs without tokenLock_ held. An unreadable answer is only logged, so an
        // earlier token stays in use until its own expiry.
        if (!storeTokenAnswer(source_(), error, nullptr))
            lang::log::log(kTag, kFile, "updateAccessToken", __LINE__, lang::log::ERROR,
                           "Response JSON parsing failed: '%s'", error.c_str());
    }
}

AccessToken SessionImpl::getAccessToken() {
    Guard g(tokenLock_);
    // Both values are read under one lock, so the expiry belongs to the token returned with it.
    return AccessToken(accessToken_, expiry_);
}

std::string SessionImpl::getCurrentToken() {
    Guard g(tokenLock_);
    // Returned without looking at the expiry: it may be empty during an update, or already
    // expired.
    return accessToken_;
}

std::string SessionImpl::getRefreshToken() {
    Guard g(tokenLock_);
    return refreshToken_;
}

}  // namespace qvs
