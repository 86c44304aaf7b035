// net::HttpTaskQueue forwards to its implementation.
#include <net/HttpTaskQueue.h>

#include <net/HttpTaskQueueImpl.h>

namespace net {

// Forwards to the implementation it owns; constructor and destructor are defined here because
// deleting that object needs its complete type.
HttpTaskQueue::HttpTaskQueue() : impl_(new HttpTaskQueueImpl) {}
HttpTaskQueue::~HttpTaskQueue() = default;
void HttpTaskQueue::run() { impl_->run(); }
void HttpTaskQueue::close() { impl_->close(); }
HttpTask HttpTaskQueue::submit(AsyncHttpRequest& request) { return impl_->submit(request); }

}  // namespace net
