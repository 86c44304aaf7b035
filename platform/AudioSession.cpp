// The audio-session stand-in: state under one lock, notices delivered outside it.
#include <AudioSession.h>

#include <vector>

namespace platform {

AudioSession& AudioSession::sharedInstance() {
    // Built on the first call, which C++11 makes thread-safe. One object serves the whole process,
    // so scripted failures and state carry over between tests until reset().
    static AudioSession session;
    return session;
}

// Caller holds lock_. A scripted throw goes before a scripted refusal: with both set, the first
// call throws, the second answers false and the third succeeds.
bool AudioSession::scripted(Operation op, std::string* error) {
    if (!throwReason_[op].empty()) {
        std::string reason;
        // Swapping empties the slot before the throw, so the script applies once. The caller's
        // lock_guard unlocks as the exception leaves.
        reason.swap(throwReason_[op]);
        throw AudioSessionException(reason);
    }
    if (!failure_[op].empty()) {
        if (error) *error = failure_[op];
        failure_[op].clear();
        return false;
    }
    return true;
}

bool AudioSession::setCategory(Category category, std::string* error) {
    std::lock_guard<std::mutex> guard(lock_);
    // Checked before the assignment, so a refused or throwing call leaves the category as it was.
    if (!scripted(SET_CATEGORY, error)) return false;
    category_ = category;
    return true;
}

AudioSession::Category AudioSession::getCategory() const {
    std::lock_guard<std::mutex> guard(lock_);
    return category_;
}

bool AudioSession::setActive(bool active, std::string* error) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!scripted(SET_ACTIVE, error)) return false;
    active_ = active;
    // Counts calls, not transitions: setActive(true) twice adds 2.
    ++activationChanges_;
    return true;
}

bool AudioSession::isActive() const {
    std::lock_guard<std::mutex> guard(lock_);
    return active_;
}

int AudioSession::getActivationChanges() const {
    std::lock_guard<std::mutex> guard(lock_);
    return activationChanges_;
}

int AudioSession::addInterruptionObserver(const Observer& observer) {
    std::lock_guard<std::mutex> guard(lock_);
    // Tokens start at 1 and are not reused, even after reset(), so an old token cannot remove a
    // newer observer.
    int token = nextToken_++;
    observers_[token] = observer;
    return token;
}

void AudioSession::removeInterruptionObserver(int token) {
    std::lock_guard<std::mutex> guard(lock_);
    observers_.erase(token);
}

void AudioSession::postInterruption(int type) {
    std::vector<Observer> targets;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Copied under the lock and called after it is released, so an observer may call the
        // session again without deadlocking on the non-recursive mutex. An observer removed during
        // a notice may still get that notice. The map's order makes it the order of registration.
        for (const auto& entry : observers_) targets.push_back(entry.second);
    }
    for (const Observer& observer : targets) observer(type);
}

void AudioSession::failNext(Operation op, const std::string& description) {
    std::lock_guard<std::mutex> guard(lock_);
    // One slot per operation: a second script replaces the first and does not queue behind it.
    failure_[op] = description;
}

void AudioSession::throwNext(Operation op, const std::string& reason) {
    std::lock_guard<std::mutex> guard(lock_);
    throwReason_[op] = reason;
}

void AudioSession::reset() {
    std::lock_guard<std::mutex> guard(lock_);
    category_ = CATEGORY_SOLO_AMBIENT;
    active_ = false;
    activationChanges_ = 0;
    // The bound matches the two Operation values, which index both arrays. A new operation needs
    // both arrays and this loop enlarged.
    for (int op = 0; op < 2; ++op) {
        failure_[op].clear();
        throwReason_[op].clear();
    }
}

}  // namespace platform
