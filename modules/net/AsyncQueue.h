// The process-wide task queue of blocking requests and its delivery thread
// "AsyncHttpQueue".
#pragma once

#include <thread>

#include <lang/Thread.h>
#include <net/HttpTaskQueue.h>

namespace net {

class AsyncQueue {
public:
    // Made on first use (thread-safe), destroyed at process exit.
    static AsyncQueue& instance();

    AsyncQueue();
    // Closes the queue, joins the thread, then destroys the queue.
    ~AsyncQueue();

    HttpTaskQueue& queue() { return queue_; }
    // Whether the calling thread is the delivery thread.
    static bool onDeliveryThread();

private:
    HttpTaskQueue queue_;
    lang::Thread thread_;
};

}  // namespace net
