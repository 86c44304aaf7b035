// The queues that hear the application's "will resign active" notice.
#pragma once

namespace net {

class HttpTaskQueueImpl;

namespace detail {

void addActivityListener(HttpTaskQueueImpl* queue);
void removeActivityListener(HttpTaskQueueImpl* queue);

}  // namespace detail
}  // namespace net
