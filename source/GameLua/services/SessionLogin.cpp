#include <GameLua/services/SessionLogin.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <core/IdentitySessionBase.h>
#include <identity/Identity.h>
#include <lang/EventProcessor.h>

namespace services {

struct SessionLogin::State {
    mutable std::mutex lock;
    std::condition_variable changed;  // running, settled or closed changed
    // Guarded by lock: login() runs on the fetch thread too, workers wait.
    bool running = false;
    bool settled = false;  // a login, or the configuration's fetch, has ended
    bool closed = false;
    std::vector<Done> joined;
    // Main thread only.
    std::vector<std::function<void()>> waiting;
    const std::thread::id mainThread = std::this_thread::get_id();

    // Main thread: the running login ended.
    void finish(bool success, int code, const std::string& message) {
        std::vector<Done> done;
        {
            std::lock_guard<std::mutex> g(lock);
            if (closed) return;
            running = false;
            settled = true;
            done.swap(joined);
        }
        changed.notify_all();
        for (const Done& d : done) d(success, code, message);
        release();
    }

    // Main thread: runs what waits, unless a login runs (again) or the owner went.
    void release() {
        {
            std::lock_guard<std::mutex> g(lock);
            if (closed || running) return;
        }
        std::vector<std::function<void()>> ready;
        ready.swap(waiting);
        for (const auto& r : ready) r();
    }

    // A service's worker: until the identity holds a token, or no login runs and
    // one has had its turn, or the owner went; bounded. Never on the main thread,
    // whose pumps end the login.
    void awaitLogin(qvs::Identity& identity) {
        if (std::this_thread::get_id() == mainThread) return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(WAIT_SECONDS);
        std::unique_lock<std::mutex> g(lock);
        while (!closed && (running || !settled) && std::chrono::steady_clock::now() < end) {
            g.unlock();
            // The identity stores its tokens on its worker before it reports.
            const bool token = !identity.getCurrentAccessToken().empty();
            g.lock();
            if (token) break;
            changed.wait_for(g, std::chrono::milliseconds(20));
        }
    }
};

namespace {

// The identity for the services: everything read from the identity as it is
// now; an empty token is never a reason to log in here.
class WaitingSession : public qvs::IdentitySessionBase {
public:
    WaitingSession(std::shared_ptr<qvs::Identity> identity, std::shared_ptr<SessionLogin::State> state)
        : identity_(std::move(identity)), state_(std::move(state)) {}

    std::vector<std::string> getHeaders() override { return identity_->getHeaders(); }
    std::string getAccountId() override { return identity_->getAccountId(); }
    std::string getPublicAccountId() override { return identity_->getPublicAccountId(); }
    std::string getAccessToken() override { return identity_->getCurrentAccessToken(); }
    const qvs::IdentitySessionParameters& getServerUrl() const override { return identity_->getServerUrl(); }
    std::string peekAccessToken() override { return identity_->getCurrentAccessToken(); }
    MissingTokenRule whenAccessTokenMissing(bool) override { return LOGIN_FIRST; }

    // A token sent empty: re-sent with the shared login's token, once it has
    // one. A refused token: the identity's own renewal.
    bool loginAfterRefusal(bool tokenWasEmpty) override {
        if (!tokenWasEmpty) return identity_->loginAfterRefusal(false);
        state_->awaitLogin(*identity_);
        return !identity_->getCurrentAccessToken().empty();
    }

private:
    std::shared_ptr<qvs::Identity> identity_;
    std::shared_ptr<SessionLogin::State> state_;
};

}  // namespace

SessionLogin::SessionLogin(std::shared_ptr<qvs::Identity> identity)
    : identity_(std::move(identity)),
      state_(std::make_shared<State>()),
      waiting_(std::make_shared<WaitingSession>(identity_, state_)) {}

SessionLogin::~SessionLogin() { close(); }

void SessionLogin::login(const Done& done) {
    {
        std::lock_guard<std::mutex> g(state_->lock);
        if (state_->closed) return;
        state_->joined.push_back(done);
        if (state_->running) return;
        state_->running = true;
    }
    std::shared_ptr<State> state = state_;
    try {
        // The identity calls back on the main thread, and not once it is gone.
        identity_->login(
            qvs::Identity::LOGIN_DEVICE, [state] { state->finish(true, 0, ""); },
            [state](int code, const std::string& message) { state->finish(false, code, message); });
    } catch (const std::exception& e) {
        std::vector<Done> others;
        {
            std::lock_guard<std::mutex> g(state->lock);
            state->running = false;
            others.swap(state->joined);
        }
        state->changed.notify_all();
        others.erase(others.begin());  // this call's own: it gets the exception
        if (!others.empty()) {
            const std::string message = e.what();
            lang::event::EventProcessor::getDefault().enqueueFunction(
                0,
                [state, others, message] {
                    for (const Done& d : others) d(false, -1, message);
                    state->release();
                },
                0.0f);
        }
        throw;
    }
}

void SessionLogin::whenSettled(const std::function<void()>& ready) {
    bool running, settled;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        if (state_->closed) return;
        running = state_->running;
        settled = state_->settled;
    }
    if (!running && (settled || identity_->isLoggedIn())) {
        ready();
        return;
    }
    state_->waiting.push_back(ready);
}

void SessionLogin::settle() {
    {
        std::lock_guard<std::mutex> g(state_->lock);
        state_->settled = true;
    }
    state_->changed.notify_all();
    state_->release();
}

void SessionLogin::close() {
    std::vector<Done> joined;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        state_->closed = true;
        joined.swap(state_->joined);
    }
    state_->changed.notify_all();
    state_->waiting.clear();
}

bool SessionLogin::isRunning() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->running;
}

}  // namespace services
