// Runs submitted HTTP tasks and hands their outcomes back on one thread: the one
// that calls run(). Tasks with the same timeout share a transport session and its
// connections; sessions without running tasks are closed when the application is
// about to resign active (net::notifyApplicationWillResignActive).
#pragma once

#include <memory>

#include <net/HttpTask.h>

namespace net {

class AsyncHttpRequest;
class HttpTaskQueueImpl;

class HttpTaskQueue {
public:
    HttpTaskQueue();
    // Closes the queue and detaches it from the transport: transfers still running
    // end without callbacks, finished tasks not yet delivered are dropped. The
    // thread running run() must have returned. On the transport thread (a callback
    // the transport drops held the last reference to the queue's owner) it does not
    // wait for the transport; elsewhere it does.
    ~HttpTaskQueue();
    HttpTaskQueue(const HttpTaskQueue&) = delete;
    HttpTaskQueue& operator=(const HttpTaskQueue&) = delete;

    // Delivers finished tasks (onComplete / onFail) on the calling thread until
    // the queue is closed; one thread per queue.
    void run();
    // Any thread; does not wait and does not cancel transfers. Tasks already
    // finished are still delivered; later ones are dropped.
    void close();

    // Called by AsyncHttpRequest::submit.
    HttpTask submit(AsyncHttpRequest& request);

    HttpTaskQueueImpl& impl() { return *impl_; }

private:
    std::unique_ptr<HttpTaskQueueImpl> impl_;
};

}  // namespace net
