// The one login of the process's cloud identity that the game's cloud objects
// share: a login asked for while one runs joins it, so the identity sends one
// session request however many objects ask at once; the services made over the
// identity take its waiting session, which never logs in by itself but waits
// for the login under way, or the cloud configuration's first one, and then
// uses its token.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qvs {
class Identity;
class IdentitySessionBase;
}  // namespace qvs

namespace services {

class SessionLogin {
public:
    // success, and for a failure the identity's code and message.
    using Done = std::function<void(bool success, int code, const std::string& message)>;
    // The longest a service's worker waits for the login (a login's own
    // requests end well before: the transport's timeouts are shorter).
    static constexpr int WAIT_SECONDS = 90;

    // Main thread (the one whose event pumps deliver the login's outcome).
    explicit SessionLogin(std::shared_ptr<qvs::Identity> identity);
    ~SessionLogin();
    SessionLogin(const SessionLogin&) = delete;
    SessionLogin& operator=(const SessionLogin&) = delete;

    // Any thread. Starts the identity's login (method 0) unless one runs, and
    // joins it: done runs once on the main thread with that login's outcome. An
    // exception of the login's start passes to the caller that started it; the
    // calls that had joined it hear of it as a failure (code -1).
    void login(const Done& done);
    // Main thread. ready runs once no login runs and the identity either holds an
    // access token or has had its first attempt (a login, or the configuration's
    // fetch that found none needed or failed before it): at once when that holds.
    void whenSettled(const std::function<void()>& ready);
    // Main thread: the configuration's fetch has ended; waiting objects go on.
    void settle();
    // Main thread: the owner is gone; nothing waiting or joined is called any
    // more, and waiting workers go on at once.
    void close();
    // Any thread.
    bool isRunning() const;

    const std::shared_ptr<qvs::Identity>& identity() const { return identity_; }
    // The identity as the session of the services made over it: its tokens and
    // headers as they are now. A request sent without a token is re-sent once
    // the login under way or awaited has settled with one (its worker waits up to
    // WAIT_SECONDS; on the main thread it never waits), and never logs in by
    // itself; a refused token is renewed by the identity.
    std::shared_ptr<qvs::IdentitySessionBase> waitingSession() const { return waiting_; }

    struct State;

private:
    std::shared_ptr<qvs::Identity> identity_;
    std::shared_ptr<State> state_;  // shared with the identity's callbacks and the waiting session
    std::shared_ptr<qvs::IdentitySessionBase> waiting_;
};

}  // namespace services
