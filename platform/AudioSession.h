// Stand-in for the device's shared audio session (category, activation and
// interruption notices), which Linux does not have. It keeps the state a real
// session would report and lets tests script it: begin or end an interruption,
// make the next category or activation call fail or throw.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace platform {

// Thrown by a scripted failure of the "throws" kind (the session raising an
// exception rather than answering with an error).
class AudioSessionException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioSession {
public:
    enum Category { CATEGORY_SOLO_AMBIENT = 0, CATEGORY_AMBIENT = 1, CATEGORY_PLAYBACK = 2 };
    // Values of an interruption notice; observers may receive others.
    enum InterruptionType { INTERRUPTION_ENDED = 0, INTERRUPTION_BEGAN = 1 };
    enum Operation { SET_CATEGORY = 0, SET_ACTIVE = 1 };

    using Observer = std::function<void(int type)>;

    // The process-wide session.
    static AudioSession& sharedInstance();

    // Each answers false and sets *error to a description when refused.
    bool setCategory(Category category, std::string* error);
    Category getCategory() const;
    bool setActive(bool active, std::string* error);
    bool isActive() const;
    // Successful setActive calls so far (tests).
    int getActivationChanges() const;

    // Observers are called on the thread that posts the notice, outside the
    // session's lock. Returns a token for removal.
    int addInterruptionObserver(const Observer& observer);
    void removeInterruptionObserver(int token);

    // Test controls.
    void postInterruption(int type);
    void beginInterruption() { postInterruption(INTERRUPTION_BEGAN); }
    void endInterruption() { postInterruption(INTERRUPTION_ENDED); }
    // The next call of op answers false with this description (empty: clears).
    void failNext(Operation op, const std::string& description);
    // The next call of op throws AudioSessionException with this reason.
    void throwNext(Operation op, const std::string& reason);
    // Back to the initial state (solo ambient, inactive, no scripted failures);
    // observers stay registered.
    void reset();

private:
    AudioSession() = default;
    // Applies a scripted failure of op, if any; false when the call is refused.
    bool scripted(Operation op, std::string* error);

    mutable std::mutex lock_;
    Category category_ = CATEGORY_SOLO_AMBIENT;
    bool active_ = false;
    int activationChanges_ = 0;
    std::string failure_[2];
    std::string throwReason_[2];
    std::map<int, Observer> observers_;
    int nextToken_ = 1;
};

}  // namespace platform
