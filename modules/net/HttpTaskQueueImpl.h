// The inside of a net::HttpTaskQueue: sessions by timeout, the running list, and
// the ring of ended tasks that the transport thread (the only producer) fills and
// run() (the only consumer) empties.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <lang/SPSCQueue.h>
#include <net/HttpError.h>
#include <net/HttpTask.h>

namespace net {

class AsyncHttpRequest;
struct HttpTaskImpl;

namespace detail {
struct Session;
}

class HttpTaskQueueImpl {
public:
    static constexpr size_t RING_SLOTS = 2048;

    // An ended task and its transport error (none on success).
    using Completion = std::pair<std::shared_ptr<HttpTaskImpl>, std::optional<HttpError>>;

    HttpTaskQueueImpl();
    ~HttpTaskQueueImpl();

    HttpTask submit(AsyncHttpRequest& request);
    void run();
    void close();
    // Closes the sessions that have no running task.
    void resignActive();

    // Transport thread: the task's transfer ended. Waits while the ring is full.
    void taskEnded(detail::Session& session, std::shared_ptr<HttpTaskImpl> task, std::optional<HttpError> error);

    // Inspection for tests and diagnostics.
    struct SessionInfo {
        double interval;  // seconds
        unsigned running;
    };
    std::vector<SessionInfo> sessions() const;  // ascending timeout
    size_t runningTasks() const;
    uint64_t completionsQueued() const { return queued_.load(); }
    bool producerWaiting() const { return ring_.producerWaiting(); }

private:
    lang::SPSCQueue<Completion> ring_;
    mutable std::mutex mutex_;  // guards the three below and every session's running count
    std::map<double, std::shared_ptr<detail::Session>> sessions_;
    std::vector<std::shared_ptr<HttpTaskImpl>> running_;  // in order of start
    std::atomic<uint64_t> queued_{0};
};

}  // namespace net
