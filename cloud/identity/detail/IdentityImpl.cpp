// The identity service's session login and its status policy, failure reports,
// logout and disposal.
#include <identity/detail/IdentityImpl.h>

#include <core/CloudRegistry.h>
#include <core/Exception.h>
#include <core/HttpClient.h>
#include <core/JsonBody.h>
#include <core/Log.h>
#include <core/Request.h>
#include <core/ServerLogger.h>
#include <identity/WexelDeviceIdentity.h>
#include <identity/WexelLoginRequiredException.h>
#include <identity/SocialNetworkLoginProvider.h>
#include <identity/detail/SessionAnswer.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <payment/StoreKitObserving.h>
#include <storekit/PaymentQueue.h>

namespace qvs {
namespace identity {

namespace {

constexpr const char* TAG = "Identity";
constexpr const char* FILE_NAME = "identity/Identity";
// Compared for exact equality with the "message" field of a 403 body in handleSessionAnswer, so a
// single changed character here turns off the logout for disabled accounts.
constexpr const char* DISABLED_MESSAGE = "Account doesn't exist or is disabled.";
constexpr const char* SESSION_PARSE_FAILED = "JSON parse error when parsing session response";

// The login call whose worker body runs on this thread.
thread_local LoginCall* currentCall = nullptr;

// Scope guard for currentCall. It puts back the previous pointer instead of null, so nested scopes
// on one thread unwind correctly, also when login() throws.
struct CurrentCall {
    explicit CurrentCall(LoginCall* call) : previous(currentCall) { currentCall = call; }
    ~CurrentCall() { currentCall = previous; }
    LoginCall* previous;
};

}  // namespace

// The constructing thread becomes ownerThread_, which the destructor, release() and
// logoutSocialNetwork() compare against, so construct this on the main thread.
IdentityImpl::IdentityImpl(const std::shared_ptr<IdentityBase>& device, Social* social)
    : IdentityLevel2(device), ServiceImplBase(true, true, 3, 1), social_(social),
      configuration_(new Configuration(device)) {
    // The store's queue is made before the purchase observer that watches it, so
    // that at the process's end the observer goes first.
    platform::PaymentQueue::defaultQueue();
    // The platform's purchase observer must run before any purchase is made.
    payment::startStoreKitObserving("", "");
    configuration_->loadCached();
}

IdentityImpl::~IdentityImpl() {
    if (ServerLogger::isEnabled()) ServerLogger::getInstance().clearIdentity(this);
    dispose();
    if (!onOwnerThread()) {
        // Deleted at the main thread's next pump. When none comes (the process
        // ends), it is left to the end: the transport it would close is gone by then.
        Configuration* configuration = configuration_.release();
        lang::event::EventProcessor::getDefault().enqueueFunction(0, [configuration] { delete configuration; }, 0);
    }
}

void IdentityImpl::release(IdentityImpl* impl) {
    if (impl->onOwnerThread())
        impl->deleteLater();
    else
        lang::event::EventProcessor::getDefault().enqueueFunction(0, [impl] { impl->deleteLater(); }, 0);
}

// Nothing in flight is interrupted: a running login still completes and stores its answer, but the
// login events are held back and worker bodies not yet begun return at once.
void IdentityImpl::onDispose() { disposed_ = true; }

std::vector<std::string> IdentityImpl::getHeaders() {
    return {"X-Access-Token: " + getCurrentAccessToken(), "Wexel-Sgs: " + getSegment()};
}

const IdentitySessionParameters& IdentityImpl::getServerUrl() const { return level1()->getServerUrl(); }

void IdentityImpl::onLoginRequired() { throw WexelLoginRequiredException(); }

// Sends only the global event. The caller's own onFailure goes separately through callOnFailure,
// so a failure path that needs both must call both.
void IdentityImpl::raiseLoginFailed(int code) {
    if (disposed_) return;
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, Identity::EVENT_LOGIN_FAILED, code);
}

// The first report wins, because exchange() marks the call before anything is posted. For a 403,
// handleSessionAnswer reports code 2 and then throws with code 403; the catch in loginRequest
// comes here again, finds the mark and drops 403. For a 500 nothing was reported earlier, so the
// caller gets 500. The callback is copied, so the posted task doesn't depend on the call object.
void IdentityImpl::callOnFailure(const std::shared_ptr<LoginCall>& call, int code, const std::string& message) {
    if (!call || call->reported.exchange(true)) return;
    if (!call->onFailure) return;
    const Identity::OnFailure onFailure = call->onFailure;
    post([onFailure, code, message] { onFailure(code, message); });
}

// The raw pointer stays valid because loginRequest holds the shared call for as long as its
// CurrentCall guard exists.
void IdentityImpl::callOnFailure(int code, const std::string& message) {
    LoginCall* call = currentCall;
    if (!call || call->reported.exchange(true)) return;
    if (!call->onFailure) return;
    const Identity::OnFailure onFailure = call->onFailure;
    post([onFailure, code, message] { onFailure(code, message); });
}

// Only Facebook and Game Center go through the provider; every other method ends in the session
// login, whatever its value.
void IdentityImpl::login(Identity::LoginMethod method, const Identity::OnSuccess& onSuccess,
                         const Identity::OnFailure& onFailure) {
    auto call = std::make_shared<LoginCall>(onFailure);
    if (method == Identity::LOGIN_FACEBOOK || method == Identity::LOGIN_GAME_CENTER) {
        startSocialLogin(method, call, onSuccess);
        return;
    }
    dispatcher().enqueue([this, call, onSuccess] { loginRequest(call, onSuccess); });
}

void IdentityImpl::loginRequest(const std::shared_ptr<LoginCall>& call, const Identity::OnSuccess& onSuccess) {
    if (disposed_) return;
    // Must be set before login(), since handleSessionAnswer has no call parameter and reports its
    // specific codes through currentCall.
    CurrentCall current(call.get());
    try {
        // Also returns normally when the identity is already logged in. Then onSuccess is posted
        // without a request and without a new success event.
        login();
        if (onSuccess) post(onSuccess);
    } catch (const Exception& e) {
        callOnFailure(call, e.getCode(), e.what());
    } catch (const std::exception& e) {
        // Not the cloud client's own failure (a file, the JSON layer): still one report.
        raiseLoginFailed(-1);
        callOnFailure(call, -1, e.what());
    }
}

void IdentityImpl::login() {
    {
        // The lock covers just the check and, further down, the token change. It isn't held during
        // the request, so other users of the state don't wait for the network.
        std::lock_guard<std::recursive_mutex> guard(stateLock());
        if (isLoggedIn()) return;
    }
    const std::string refreshToken = CloudRegistry().getValue(getRefreshTokenKey());
    {
        std::lock_guard<std::recursive_mutex> guard(stateLock());
        // The qualified call selects the base class version, not the plain setTokens that
        // handleSessionAnswer uses for tokens from the server.
        IdentityBase::setTokens(Tokens(refreshToken, ""));
    }
    const IdentitySessionParameters& p = level1()->getServerUrl();
    Request request(p.serverUrl + "/session/1/apps/" + p.appId + "/sessions");
    const auto* device = dynamic_cast<const IdentityLevel1*>(level1().get());
    // If level 1 is no IdentityLevel1, the form is empty and the body carries "access": {}.
    const FormData access = device ? WexelDeviceIdentity::getSignedDeviceDefinition(*device) : FormData();
    // Tells the 401 branch whether this request carried a token, and so whether a retry without
    // one makes sense.
    loginWithoutRefreshToken_ = refreshToken.empty();
    if (!refreshToken.empty())
        qvs::log(TAG, FILE_NAME, "login", __LINE__,
                 "RefreshToken is available, login as previous user with account id %s",
                 getUserProfile().getAccountId().c_str());
    request.setBody(JsonBody(createSessionLoginBody(access, refreshToken)));
    const net::HttpResponse response = HttpClient::getInstance().post(request, false);
    // May call login() again after a 401, so one call to login() can send two requests.
    handleSessionAnswer(response.statusCode, response.body);
}

// Cases that break reach the common tail, which raises the event and throws with the HTTP status.
// Cases that return skip it.
void IdentityImpl::handleSessionAnswer(int status, const std::string& body) {
    switch (status) {
        case 200: {
            try {
                // Parsing finishes before anything is stored, so an unreadable answer leaves
                // configuration, tokens and profile as they were.
                SessionAnswer answer = parseSessionAnswer(body);
                configuration_->update(answer.config);
                setTokens(answer.tokens);
                CloudRegistry().setValue(profileKey(), answer.profileText);
                replaceProfile(std::move(answer.profile));
            } catch (const util::JSON::JSONException&) {
                // The answer holds the tokens: no excerpt of it goes on.
                raiseLoginFailed(-1);
                // Rethrown as qvs::Exception so that loginRequest handles it in its first catch,
                // with code -1, and raises no second event.
                throw Exception(SESSION_PARSE_FAILED, -1);
            }
            if (!disposed_)
                lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, Identity::EVENT_LOGIN_SUCCEEDED);
            // The logger gets a weak pointer, so it doesn't keep the identity alive.
            if (configuration_->get("sdkDebugLoggingEnabled") == "true")
                ServerLogger::getInstance().setIdentity(std::weak_ptr<IdentitySessionBase>(weak_from_this()));
            return;
        }
        // The caller sees 4, while the event and the exception from the tail carry 400.
        case 400: callOnFailure(4, "Client credentials are not valid"); break;
        case 401: {
            // login() reads the token from the registry again, so it must be emptied before the
            // retry; otherwise the refused token would be sent once more.
            CloudRegistry().setValue(getRefreshTokenKey(), "");
            clearRefreshToken();
            // With a stored token "r1", the first 401 finds the flag false, clears the token and
            // calls login(), which sends null and sets the flag. A second 401 then finds it true
            // and falls to the tail, which ends the recursion.
            if (!loginWithoutRefreshToken_) {
                // INFO: a lost session must show in the log, not only in debugging.
                lang::log::log(TAG, FILE_NAME, "login", __LINE__, lang::log::INFO,
                               "Received an HTTP_UNAUTHORIZED (401) from the server. Retrying without a refresh "
                               "token...");
                login();
                // Without this return, a successful retry would still run into the tail and be
                // reported as a failure.
                return;
            }
            lang::log::log(TAG, FILE_NAME, "login", __LINE__, lang::log::INFO,
                           "Received an HTTP_UNAUTHORIZED (401) from the server when no refresh token was provided. If "
                           "the server was doing its job properly, this should have never occurred. Throwing default "
                           "exception...");
            break;
        }
        case 403: {
            // Reported before the body is examined, so the caller gets code 2 with the raw body
            // whether or not it is JSON.
            callOnFailure(2, body);
            bool disabled = false;
            try {
                const util::JSON json = util::JSON::parse(body);
                const std::string* message = json.type() == util::JSON::Type::Object ? json.tryGetString("message")
                                                                                     : nullptr;
                disabled = message && *message == DISABLED_MESSAGE;
            } catch (const util::JSON::JSONException&) {
                // An unreadable refusal is still a refusal: reported above, failed below.
            }
            // Queues the logged-out event ahead of the login-failed event from the tail.
            if (disabled) logout();
            break;
        }
        case 412: callOnFailure(3, body); break;
        default: break;
    }
    raiseLoginFailed(status);
    throw Exception("Login failed: " + body, status);
}

// The social logout goes first because it looks up the linked network in the current profile.
void IdentityImpl::logout() {
    logoutSocialNetwork();
    IdentityLevel2::logout();
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, Identity::EVENT_LOGGED_OUT);
}

// Returns 2 without a public account id, 1 when an email or an external network id is known, and 0
// for an account with neither. onSocialNetworkLoggedIn relies on these numbers: a step from 0 to 1
// under an unchanged public id makes it generate a new account UUID.
int IdentityImpl::getAccountState() {
    const UserProfile profile = getUserProfile();
    if (profile.getPublicAccountId().empty()) return 2;
    if (!profile.getPersonalInfo("email").empty() || !profile.getExternalNetwork().id.empty()) return 1;
    return 0;
}

}  // namespace identity
}  // namespace qvs
