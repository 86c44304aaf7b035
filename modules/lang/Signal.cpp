// lang::Signal over a pthread mutex and condition variable with an atomic flag
// that lets wait() return without locking once set.
#include <lang/Signal.h>

#include <lang/Exception.h>
#include <lang/Log.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace lang {

// Blocks threads on a condition variable until a flag is set, and lets them all pass until the
// flag is cleared. The flag changes under the mutex, and waiters test it again under the same
// mutex before they sleep, so a set() that falls between the first look and the sleep is not lost.
// It is atomic because wait(), waitFor() and isSet() also read it without the mutex. Errors during
// construction throw, while a failed lock or wait later aborts the program.
struct Signal::State {
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    std::atomic<bool> flag{false};
};

namespace {

void lock(pthread_mutex_t* m, const char* operation) {
    const int rc = pthread_mutex_lock(m);
    if (rc != 0) {
        log::log("lang::Signal", "lang/source/Signal", "Lock", 225, log::ERROR, "%s: pthread_mutex_lock: %d",
                 operation, rc);
        std::abort();
    }
}

// A failed condition wait leaves the waiter's state unknown: log and stop.
[[noreturn]] void waitFailed(int rc) {
    log::log("lang::Signal", "lang/source/Signal", "wait", 258, log::ERROR, "wait: pthread_cond_wait: %d", rc);
    std::abort();
}

}  // namespace

Signal::Signal(bool initiallySet) : state_(new State) {
    State& s = *state_;
    int rc = pthread_mutex_init(&s.mutex, nullptr);
    if (rc != 0) throw Exception(Format("lang::Signal: pthread_mutex_init: {0}", rc));
    pthread_condattr_t attr;
    rc = pthread_condattr_init(&attr);
    if (rc != 0) {
        // The destructor does not run when the constructor throws, so each failure path destroys
        // by hand what was already initialised. The State memory is still freed by state_.
        pthread_mutex_destroy(&s.mutex);
        throw Exception(Format("lang::Signal: pthread_condattr_init: {0}", rc));
    }
    // Timed waits measure against the monotonic clock, immune to calendar changes.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    rc = pthread_cond_init(&s.condition, &attr);
    // The attributes matter only during pthread_cond_init, so they go before rc is tested and both
    // outcomes are covered.
    pthread_condattr_destroy(&attr);
    if (rc != 0) {
        pthread_mutex_destroy(&s.mutex);
        throw Exception(Format("lang::Signal: pthread_cond_init: {0}", rc));
    }
    s.flag.store(initiallySet);
}

Signal::~Signal() {
    if (!state_) return;
    pthread_cond_destroy(&state_->condition);
    pthread_mutex_destroy(&state_->mutex);
}

void Signal::set() {
    lock(&state_->mutex, "set");
    state_->flag.store(true);
    // Broadcast, not signal: the flag stays set, so one set() must free all the waiters.
    pthread_cond_broadcast(&state_->condition);
    pthread_mutex_unlock(&state_->mutex);
}

void Signal::reset() {
    lock(&state_->mutex, "reset");
    state_->flag.store(false);
    pthread_mutex_unlock(&state_->mutex);
}

void Signal::wait() {
    if (state_->flag.load()) return;
    lock(&state_->mutex, "wait");
    // A wake-up proves nothing by itself: it may be spurious, or reset() may have cleared the flag
    // before this thread got the mutex back.
    while (!state_->flag.load()) {
        const int rc = pthread_cond_wait(&state_->condition, &state_->mutex);
        if (rc != 0) waitFailed(rc);
    }
    pthread_mutex_unlock(&state_->mutex);
}

bool Signal::waitFor(unsigned timeoutMillis) {
    if (state_->flag.load()) return true;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMillis / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMillis % 1000) * 1000000L;
    // tv_nsec must stay below one second. For example, 1500 ms added to 10 s 700000000 ns gives 11
    // s 1200000000 ns, which carries to 12 s 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    lock(&state_->mutex, "wait");
    // The deadline is absolute, so repeated wake-ups do not lengthen the wait.
    while (!state_->flag.load()) {
        const int rc = pthread_cond_timedwait(&state_->condition, &state_->mutex, &deadline);
        if (rc == ETIMEDOUT) break;
        if (rc != 0) waitFailed(rc);
    }
    // Read again after a timeout, so a set() that arrives just at the deadline still counts.
    const bool set = state_->flag.load();
    pthread_mutex_unlock(&state_->mutex);
    return set;
}

bool Signal::isSet() const { return state_->flag.load(); }

}  // namespace lang
