#include <GameLua/services/DeviceCloudConfiguration.h>

#include <exception>
#include <optional>
#include <utility>

#include <GameLua/services/CloudDownloads.h>
#include <GameLua/services/CloudSession.h>
#include <GameLua/services/SessionLogin.h>
#include <analytics/SessionManager.h>
#include <core/Exception.h>
#include <core/LogMask.h>
#include <identity/Identity.h>
#include <identity/IdentityBase.h>
#include <lang/Analytics.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

namespace services {

namespace {

// The services' view of the account identity: the session of the services made
// over it, which waits for the shared login, and that login; none offline (so
// that nothing is ever sent).
class AccountIdentityView : public Identity, public CloudSessionHolder {
public:
    AccountIdentityView(std::shared_ptr<qvs::Identity> account, std::shared_ptr<SessionLogin> login, bool offline)
        : account_(std::move(account)), login_(std::move(login)), offline_(offline) {}
    bool isLoggedIn() const override { return account_->isLoggedIn(); }
    std::shared_ptr<qvs::IdentitySessionBase> cloudSession() const override {
        return offline_ ? nullptr : login_->waitingSession();
    }
    std::shared_ptr<SessionLogin> sessionLogin() const override { return offline_ ? nullptr : login_; }

private:
    std::shared_ptr<qvs::Identity> account_;
    std::shared_ptr<SessionLogin> login_;
    const bool offline_;
};

std::string baseUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// What a login found out, on the main thread.
struct Outcome {
    enum Kind { LOGGED_IN, ALREADY_LOGGED_IN, FAILED } kind = FAILED;
    std::string segment;
    int accountState = 2;
    std::string publicAccountId;
    std::string error;  // masked
    int code = -1;
};

Outcome loggedIn(qvs::Identity& account, Outcome::Kind kind) {
    Outcome o;
    o.kind = kind;
    o.segment = account.getImpl()->getSegment();
    o.accountState = account.getAccountState();
    o.publicAccountId = account.getPublicAccountId();
    return o;
}

void logOffline(const std::string& error, int code) {
    lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::INFO, "cloud: offline (%s; code %d)",
                   error.c_str(), code);
}

}  // namespace

struct DeviceCloudConfiguration::State {
    // Main thread.
    bool fetched = false;
    bool fetchInProgress = false;
    double lastFetchAttempt = 0;  // wall seconds of the last fetch's start
    bool closed = false;          // the configuration is gone: a late outcome is dropped
    std::optional<Outcome> pending;
    // Told of every fetch's end. Weak: a late callback holding the state must
    // not keep the identity behind the login alive off the main thread.
    std::weak_ptr<SessionLogin> login;

    void deliverPending() {
        if (closed || !pending) return;
        const Outcome o = std::move(*pending);
        pending.reset();
        fetchInProgress = false;
        switch (o.kind) {
            case Outcome::LOGGED_IN:
                lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::INFO,
                               "cloud: account logged in, segment \"%s\", account state %d, public account id \"%s\"",
                               o.segment.c_str(), o.accountState, o.publicAccountId.c_str());
                fetched = true;
                break;
            case Outcome::ALREADY_LOGGED_IN: fetched = true; break;
            case Outcome::FAILED: logOffline(o.error, o.code); break;
        }
        if (auto l = login.lock()) l->settle();
    }
};

DeviceCloudConfiguration::DeviceCloudConfiguration(const Parameters& p, const CloudSettings& settings)
    : offline_(settings.offline),
      account_(std::make_shared<qvs::Identity>(sessionParameters(p, settings))),
      login_(std::make_shared<SessionLogin>(account_)),
      identity_(std::make_shared<AccountIdentityView>(account_, login_, offline_)),
      state_(std::make_shared<State>()) {
    state_->login = login_;
    if (offline_)
        lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::INFO, "cloud: offline (offline setting)");
    startAnalytics();
    if (offline_)
        CloudDownloads::logUnavailable(baseUrl(settings.url), "offline setting");
    else
        downloads_ = std::make_unique<CloudDownloads>(account_, baseUrl(settings.url));
}

void DeviceCloudConfiguration::startAnalytics() {
    try {
        analytics_ = std::make_unique<qvs::analytics::SessionManager>(account_);
        analytics_->start();
        lang::analytics::analyticsEvent("cloud_start", {{"offline", offline_ ? "true" : "false"}});
        lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::INFO, "cloud: analytics %zu events queued",
                       analytics_->queue().size());
    } catch (const std::exception& e) {
        // A service thread that cannot start costs the game its analytics only.
        analytics_.reset();
        lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::INFO, "cloud: analytics off (%s)",
                       e.what());
    }
}

DeviceCloudConfiguration::~DeviceCloudConfiguration() {
    state_->closed = true;
    login_->close();
}

std::shared_ptr<Identity> DeviceCloudConfiguration::getIdentity() { return identity_; }

bool DeviceCloudConfiguration::pollCloudConfiguration() {
    State& s = *state_;
    if (s.fetched) {
        if (downloads_) downloads_->start();
        return true;
    }
    if (offline_ || s.fetchInProgress) return false;
    // A fetch has ended without a login.
    if (downloads_ && s.lastFetchAttempt > 0) downloads_->noteUnavailable("not logged in");
    const double now = lang::clock::wallSeconds();
    if (now > s.lastFetchAttempt + RETRY_SECONDS) {
        s.lastFetchAttempt = now;
        startFetch();
    }
    return false;
}

qvs::IdentitySessionParameters DeviceCloudConfiguration::sessionParameters(const Parameters& p,
                                                                        const CloudSettings& settings) {
    return qvs::IdentitySessionParameters{baseUrl(settings.url), p.productId, p.clientVersion, p.clientSecret, "",
                                          p.distributionChannel, p.definition, ""};
}

bool DeviceCloudConfiguration::isServiceAvailable(const std::string&) { return true; }

void DeviceCloudConfiguration::startFetch() {
    std::shared_ptr<State> state = state_;
    std::shared_ptr<qvs::Identity> account = account_;
    std::shared_ptr<SessionLogin> login = login_;
    state->fetchInProgress = true;
    // The fetch thread holds the state, the identity and its login itself, so
    // the configuration may go while it runs; its outcome reaches the main
    // thread through the default event processor, where a closed state drops it.
    try {
        lang::Ptr<lang::Thread> fetch(new lang::Thread(
            [state, account, login]() mutable {
                fetchCloudConfiguration(state, account, login);
                // The identity is released on the main thread, where it was made.
                std::shared_ptr<qvs::Identity> held = std::move(account);
                std::shared_ptr<SessionLogin> heldLogin = std::move(login);
                lang::event::EventProcessor::getDefault().enqueueFunction(0, [held, heldLogin] {}, 0.0f);
            },
            false));
    } catch (const std::exception& e) {
        state->fetchInProgress = false;
        logOffline(std::string("fetch thread not started: ") + e.what(), -1);
    }
}

// The fetch thread: a logged-in identity needs no login; otherwise the login
// starts here and ends on the identity's workers. Any exception is a failed fetch.
void DeviceCloudConfiguration::fetchCloudConfiguration(const std::shared_ptr<State>& state,
                                                       const std::shared_ptr<qvs::Identity>& identity,
                                                       const std::shared_ptr<SessionLogin>& login) {
    auto deliver = [state](const Outcome& o) {
        lang::event::EventProcessor::getDefault().enqueueFunction(
            0,
            [state, o] {
                state->pending = o;
                state->deliverPending();
            },
            0.0f);
    };
    try {
        if (identity->isLoggedIn()) {
            deliver(loggedIn(*identity, Outcome::ALREADY_LOGGED_IN));
            return;
        }
        autoLogin(state, identity, login);
    } catch (const qvs::Exception& e) {
        Outcome o;
        o.error = qvs::maskSecrets(e.what());
        o.code = e.getCode();
        deliver(o);
    } catch (const std::exception& e) {
        Outcome o;
        o.error = qvs::maskSecrets(e.what());
        deliver(o);
    }
}

void DeviceCloudConfiguration::autoLogin(const std::shared_ptr<State>& state,
                                         const std::shared_ptr<qvs::Identity>& identity,
                                         const std::shared_ptr<SessionLogin>& login) {
    // Through the shared login: one that runs already (the account's) is joined.
    // The outcome arrives on the main thread, and never once the identity is gone.
    std::weak_ptr<qvs::Identity> account = identity;
    login->login([state, account](bool success, int code, const std::string& message) {
        if (success) {
            auto held = account.lock();
            if (!held) return;
            state->pending = loggedIn(*held, Outcome::LOGGED_IN);
        } else {
            Outcome o;
            o.error = qvs::maskSecrets(message);
            o.code = code;
            state->pending = o;
        }
        state->deliverPending();
    });
}

void DeviceCloudConfiguration::clearFetched() { state_->fetched = false; }

bool DeviceCloudConfiguration::isFetching() const { return state_->fetchInProgress; }

qvs::Identity& DeviceCloudConfiguration::account() { return *account_; }

}  // namespace services
