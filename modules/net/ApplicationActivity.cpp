// The live queues and the resign-active notice that reaches each of them.
#include <net/ApplicationActivity.h>

#include <net/HttpTaskQueueImpl.h>
#include <net/detail/ActivityListeners.h>

#include <mutex>
#include <set>

namespace net {

namespace {
struct Listeners {
    std::mutex mutex;  // taken before any queue's mutex
    std::set<HttpTaskQueueImpl*> queues;
};
Listeners& listeners() {
    static Listeners* l = new Listeners();  // lives until exit: queues may die in static destructors
    return *l;
}
}  // namespace

namespace detail {
void addActivityListener(HttpTaskQueueImpl* queue) {
    std::lock_guard<std::mutex> guard(listeners().mutex);
    listeners().queues.insert(queue);
}
void removeActivityListener(HttpTaskQueueImpl* queue) {
    std::lock_guard<std::mutex> guard(listeners().mutex);
    listeners().queues.erase(queue);
}
}  // namespace detail

void notifyApplicationWillResignActive() {
    std::lock_guard<std::mutex> guard(listeners().mutex);
    for (HttpTaskQueueImpl* q : listeners().queues) q->resignActive();
}

}  // namespace net
