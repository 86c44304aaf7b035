/*
 * Keeps one token set in memory and decides when a login is needed to renew it. Accessors lock,
 * copy and unlock; getAccessToken(bool) and getRefreshToken(bool) also call the derived login(),
 * which is expected to put its result back through setTokens().
 */
#include <identity/IdentityBase.h>

namespace qvs {

struct IdentityBase::State {
    // Recursive because a login holds it through stateLock() while calling setTokens() and the
    // getters, which lock it again on the same thread.
    std::recursive_mutex lock;
    Tokens tokens;  // guarded by lock
};

using Guard = std::lock_guard<std::recursive_mutex>;

IdentityBase::IdentityBase() : state_(new State) {}
IdentityBase::~IdentityBase() = default;

std::recursive_mutex& IdentityBase::stateLock() { return state_->lock; }

std::vector<std::string> IdentityBase::getHeaders() {
    return {"X-Access-Token: " + getAccessToken(), "Wexel-Sgs: " + getSegment()};
}

std::string IdentityBase::getAccountId() { return ""; }
std::string IdentityBase::getPublicAccountId() { return ""; }
std::string IdentityBase::getAccessToken() { return getCurrentAccessToken(); }

void IdentityBase::logout() {
    Guard g(state_->lock);
    state_->tokens.clear();
}

bool IdentityBase::isLoggedIn() {
    Guard g(state_->lock);
    // An expired token still counts as logged in; only its presence is tested.
    return !state_->tokens.getAccessToken().empty();
}

std::string IdentityBase::getAccessToken(bool force) {
    {
        Guard g(state_->lock);
        if (!state_->tokens.isExpired()) return state_->tokens.getAccessToken();
    }
    // A failed try_lock means another thread is probably logging in. The lock() that follows waits
    // for it, or adds a second level when try_lock succeeded.
    const bool wasFree = state_->lock.try_lock();
    state_->lock.lock();
    // Held once (another thread was logging in) or twice (this thread may log in).
    std::unique_lock<std::recursive_mutex> held(state_->lock, std::adopt_lock);
    // The recursive call runs with the lock held, so its own try_lock succeeds. If the other
    // thread's login failed and the tokens are still expired, this thread logs in.
    if (!wasFree) return getAccessToken(force);  // re-checks the other thread's result
    state_->lock.unlock();
    // Cleared first, so a login() that throws leaves no stale access token behind; held then
    // releases the lock.
    state_->tokens.clearAccessToken();
    login();
    return state_->tokens.getAccessToken();
}

std::string IdentityBase::getRefreshToken(bool) {
    bool expired;
    {
        Guard g(state_->lock);
        expired = state_->tokens.isExpired();
    }
    if (expired) login();
    Guard g(state_->lock);
    return state_->tokens.getRefreshToken();
}

std::string IdentityBase::getSegment() {
    Guard g(state_->lock);
    return state_->tokens.getSegment();
}

std::string IdentityBase::getCurrentAccessToken() {
    Guard g(state_->lock);
    return state_->tokens.getAccessToken();
}

std::string IdentityBase::getRefreshToken() {
    Guard g(state_->lock);
    return state_->tokens.getRefreshToken();
}

void IdentityBase::invalidateAccessToken() {
    Guard g(state_->lock);
    state_->tokens.clearAccessToken();
}

void IdentityBase::setTokens(const Tokens& tokens) {
    Guard g(state_->lock);
    const std::string previousSegment = state_->tokens.getSegment();
    state_->tokens = tokens;
    // With segment "b" held, new tokens with "" keep "b" and new tokens with "c" take over "c".
    if (!previousSegment.empty() && tokens.getSegment().empty()) state_->tokens.setSegment(previousSegment);
}

void IdentityBase::clearRefreshToken() {
    Guard g(state_->lock);
    state_->tokens.clearRefreshToken();
}

bool IdentityBase::runIfStateFree(const std::function<void()>& f) {
    // The lock is recursive, so a thread already inside a login also gets through. Other threads'
    // token calls wait until f returns.
    std::unique_lock<std::recursive_mutex> g(state_->lock, std::try_to_lock);
    if (!g.owns_lock()) return false;
    f();
    return true;
}

Tokens IdentityBase::getTokens() {
    Guard g(state_->lock);
    return state_->tokens;
}

bool IdentityBase::loginAfterRefusal(bool tokenWasEmpty) {
    if (tokenWasEmpty) {
        // Going through getAccessToken(false) lets this thread use a login that another thread has
        // just finished.
        getAccessToken(false);
    } else {
        invalidateAccessToken();
        login();
    }
    return true;
}

}  // namespace qvs
