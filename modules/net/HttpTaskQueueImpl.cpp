// Submission, delivery, closing and detaching of an HTTP task queue.
#include <net/HttpTaskQueueImpl.h>

#include <net/AsyncHttpRequest.h>
#include <net/AsyncHttpRequestImpl.h>
#include <net/HttpTaskImpl.h>
#include <net/detail/ActivityListeners.h>
#include <net/detail/Transport.h>

#include <lang/Exception.h>

#include <algorithm>

namespace net {

namespace {
// Carries a task from submission to its callback. submit moves the request's contents into a
// shared task, files it under a session chosen by timeout and starts the transfer; taskEnded takes
// it off the running list and pushes the outcome into a ring; run pops outcomes and calls
// onComplete or onFail. The mutex guards the sessions and the running list, and it is released
// before the transport is called. Task ids come from this counter, shared by all queues, and start
// at 1.
std::atomic<uint64_t> lastTaskId{0};
}

HttpTaskQueueImpl::HttpTaskQueueImpl() : ring_(RING_SLOTS) {
    detail::Transport::instance();  // made first, so it outlives every queue
    detail::addActivityListener(this);
}

HttpTaskQueueImpl::~HttpTaskQueueImpl() {
    // Unregistered first, so that the activity notice no longer finds a queue that is being taken
    // apart.
    detail::removeActivityListener(this);
    close();
    std::vector<std::shared_ptr<detail::Session>> all;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Copied out so that detach runs without the mutex: it may wait for the transport, and
        // taskEnded needs the same mutex.
        for (auto& entry : sessions_) all.push_back(entry.second);
        sessions_.clear();
    }
    // Sessions closed at resign-active need no detach: their close command runs
    // before this one.
    detail::Transport::instance().detach(all);
    std::lock_guard<std::mutex> guard(mutex_);
    running_.clear();
}

HttpTask HttpTaskQueueImpl::submit(AsyncHttpRequest& request) {
    AsyncHttpRequestImpl* source = request.impl();
    // A moved-out record marks a request that was already used.
    if (!source || !source->request) throw lang::Exception("The HTTP request was already submitted");
    auto task = std::make_shared<HttpTaskImpl>();
    task->request = std::move(source->request);
    task->callbacks = std::move(source->callbacks);
    applyCookieHeader(*task->request, source->cookies);
    source->cookies.clear();
    task->id = ++lastTaskId;

    std::shared_ptr<detail::Session> session;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const double interval = task->request->timeoutInterval;
        auto it = sessions_.find(interval);
        if (it == sessions_.end()) it = sessions_.emplace(interval, std::make_shared<detail::Session>(this, interval)).first;
        session = it->second;
        // Counted under the lock and before the start, so resignActive cannot take this session
        // for an idle one.
        ++session->running;
        running_.push_back(task);
    }
    detail::Transport::instance().start(session, task);
    return HttpTask(task, task->id);
}

void HttpTaskQueueImpl::taskEnded(detail::Session& session, std::shared_ptr<HttpTaskImpl> task,
                                  std::optional<HttpError> error) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (session.running) --session.running;
        auto it = std::find(running_.begin(), running_.end(), task);
        if (it != running_.end()) running_.erase(it);
    }
    if (ring_.isClosed()) return;
    // The outcome is counted only if the ring accepted it; a close since the check above can still
    // refuse it.
    if (ring_.push(Completion(std::move(task), std::move(error)))) ++queued_;
}

void HttpTaskQueueImpl::run() {
    Completion c;
    while (ring_.pop(c)) {
        HttpTaskImpl& task = *c.first;
        {
            // Held during the callback, so clear() on another thread waits until the call has
            // returned.
            std::lock_guard<std::recursive_mutex> lock(task.callbacks.lock);
            if (!c.second) {
                if (task.callbacks.onComplete) task.callbacks.onComplete(std::move(task.response));
            } else if (task.callbacks.onFail) {
                task.callbacks.onFail(std::move(*c.second));
            }
        }
        // Releases the task before pop blocks again; otherwise the last one and whatever its
        // callbacks hold would live until the next outcome.
        c = Completion();
    }
}

void HttpTaskQueueImpl::close() { ring_.close(); }

void HttpTaskQueueImpl::resignActive() {
    std::vector<std::shared_ptr<detail::Session>> idle;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            // Busy sessions stay in the map. An erased one is replaced by a new session at the
            // next submit with that timeout.
            if (it->second->running == 0) {
                idle.push_back(it->second);
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& s : idle) detail::Transport::instance().close(s);
}

std::vector<HttpTaskQueueImpl::SessionInfo> HttpTaskQueueImpl::sessions() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<SessionInfo> out;
    for (const auto& entry : sessions_) out.push_back(SessionInfo{entry.first, entry.second->running});
    return out;
}

size_t HttpTaskQueueImpl::runningTasks() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return running_.size();
}

}  // namespace net
