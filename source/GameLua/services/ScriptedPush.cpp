/*
 * Logs push registrations from any thread under one mutex and wakes waiting tests. Services from
 * makeService() pass their calls to add(), which can delay a request or throw after recording it.
 */
#include <GameLua/services/ScriptedPush.h>

#include <chrono>
#include <stdexcept>

#include <core/Exception.h>

namespace services {

class ScriptedPushService : public PushService {
public:
    explicit ScriptedPushService(ScriptedPush& log) : log_(log) {}
    void registerDevice(bool enable, const std::string& deviceToken) override { log_.add(enable, deviceToken); }

private:
    ScriptedPush& log_;
};

void ScriptedPush::setThrows(int kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    throws_ = kind;
}

void ScriptedPush::holdNext(int timeoutMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdMs_ = timeoutMs;
}

std::shared_ptr<PushService> ScriptedPush::makeService() { return std::make_shared<ScriptedPushService>(*this); }

void ScriptedPush::add(bool enable, const std::string& token) {
    int throws;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (holdMs_ > 0) {
            const int holdMs = holdMs_;
            // Cleared before waiting, so the overtaking request is not held as well.
            holdMs_ = 0;
            const size_t before = requests_.size();
            // Waiting releases the mutex, letting another thread record. With two requests stored,
            // a third ends the wait; otherwise the timeout does.
            changed_.wait_for(lock, std::chrono::milliseconds(holdMs), [&] { return requests_.size() > before; });
        }
        requests_.push_back({enable, token});
        throws = throws_;
        changed_.notify_all();
    }
    // Thrown after the lock is released, with the request already recorded.
    if (throws == 1) throw qvs::Exception("push refused");
    if (throws == 2) throw std::runtime_error("push broken");
}

std::vector<ScriptedPush::Request> ScriptedPush::waitFor(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // On a timeout the result holds fewer than count requests.
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
    return requests_;
}

std::vector<ScriptedPush::Request> ScriptedPush::requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

}  // namespace services
