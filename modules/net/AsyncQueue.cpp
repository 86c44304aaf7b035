// The process-wide queue of blocking requests and its "AsyncHttpQueue" thread.
#include <net/AsyncQueue.h>

#include <atomic>

namespace net {

namespace {
// Records which thread runs the process-wide queue, so that blocking calls can refuse to wait on
// it; a default id matches no running thread.
std::atomic<std::thread::id> deliveryThread{};
}

AsyncQueue& AsyncQueue::instance() {
    static AsyncQueue queue;
    return queue;
}

AsyncQueue::AsyncQueue()
    : thread_(
          [this] {
              lang::setCurrentThreadName("AsyncHttpQueue");
              deliveryThread.store(std::this_thread::get_id());
              queue_.run();
              deliveryThread.store(std::thread::id());
          },
          true) {}

AsyncQueue::~AsyncQueue() {
    // Closing lets run() return; without it the join would wait forever.
    queue_.close();
    thread_.join();
}

bool AsyncQueue::onDeliveryThread() { return deliveryThread.load() == std::this_thread::get_id(); }

}  // namespace net
