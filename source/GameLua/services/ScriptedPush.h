// The push registration stand-in of the tests: records each request (any
// thread) and lets a test wait for a number of them.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <GameLua/services/PushService.h>

namespace services {

class ScriptedPush {
public:
    struct Request {
        bool enable;
        std::string token;
    };
    // What the next requests throw: 0 nothing, 1 a qvs::Exception "push refused",
    // 2 a std::runtime_error.
    void setThrows(int kind);
    // The next request, before it is recorded, waits up to timeoutMs for another
    // request to be recorded: a sender that lets a later request overtake an
    // earlier one then records them in the wrong order.
    void holdNext(int timeoutMs);
    // A service whose requests land here; the log must outlive it.
    std::shared_ptr<PushService> makeService();
    // Waits at most timeoutMs for count requests; the requests so far.
    std::vector<Request> waitFor(size_t count, int timeoutMs);
    std::vector<Request> requests();

private:
    friend class ScriptedPushService;
    void add(bool enable, const std::string& token);

    std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    std::vector<Request> requests_;
    int throws_ = 0;
    int holdMs_ = 0;  // 0: the next request is not held
};

}  // namespace services
