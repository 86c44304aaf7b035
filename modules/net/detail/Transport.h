// The one HTTP transport of the process: a thread ("HttpTransport") that runs an
// epoll loop over one curl multi handle per session through curl's socket
// interface. Every curl handle is touched on that thread only; other threads post
// commands. Response heads, body data, progress and transfer ends all run there,
// so each queue's completion ring has exactly one producer.
#pragma once

#include <net/detail/Libcurl.h>

#include <map>
#include <memory>
#include <vector>

namespace net {

class HttpTaskQueueImpl;
struct HttpTaskImpl;

namespace detail {

struct Transfer;

// A session: the connections and transfers of one (queue, timeout).
struct Session {
    Session(HttpTaskQueueImpl* queue, double timeoutInterval);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const double interval;  // seconds; 0 or less: the default idle limit
    unsigned running = 0;   // tasks submitted and not ended; guarded by the owner's queue mutex

    // Transport thread only (set before the session is first posted).
    HttpTaskQueueImpl* owner;  // null once the session is closed or its queue detached
    CURLM* multi = nullptr;
    void* loop = nullptr;  // the transport loop that drives multi
    long long timerDeadlineMs = -1;  // curl's next timeout on the monotonic clock; -1 none
    std::map<CURL*, std::unique_ptr<Transfer>> transfers;
};

class Transport {
public:
    // Made on first use; lives until static destruction, which stops the thread.
    static Transport& instance();
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Starts the task's transfer in the session. Any thread; does not wait.
    void start(const std::shared_ptr<Session>& session, const std::shared_ptr<HttpTaskImpl>& task);
    // Closes the session and its connections. Any thread; does not wait.
    void close(const std::shared_ptr<Session>& session);
    // Closes the sessions; no later event reaches their queue once it returns.
    // From another thread it waits until the transport has let go of them; on the
    // transport thread it detaches them at once and drops them a little later.
    void detach(const std::vector<std::shared_ptr<Session>>& sessions);

    bool onTransportThread() const;

private:
    Transport();
    struct Loop;
    std::unique_ptr<Loop> loop_;
};

// Milliseconds of the monotonic clock (the transport's own; not the test seam),
// truncated: for "now" in deadline checks.
long long monotonicMillis();
// The same clock rounded up to the next millisecond: for the start of a wait, so
// that a deadline computed from it is never reached early.
long long monotonicMillisUp();
// seconds and nanoseconds as milliseconds, any fraction rounded up.
long long millisRoundedUp(long long seconds, long nanos);

}  // namespace detail
}  // namespace net
