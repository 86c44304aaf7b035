/*
 * Runs queued jobs on worker threads coordinated by one mutex and one wake signal. enqueue stores
 * a job, then starts a worker or, at the maximum, signals the existing ones; workers take jobs
 * from the front of the queue. On an empty queue a kept worker sleeps on the signal, while a
 * temporary one ends and leaves the list. Shutdown makes the listed workers temporary, so that
 * they finish the queue and can be joined. destroy chooses whether the caller or a background
 * thread waits for this, and the Impl deletes itself last.
 */
#include <core/TaskDispatcher.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <lang/AutoreleasePool.h>
#include <lang/Log.h>
#include <lang/Signal.h>
#include <lang/Thread.h>

namespace qvs {

namespace {

const char* const kTag = "TaskDispatcher";
const char* const kFile = "core/TaskDispatcher";

// Starts a thread, turning the platform's refusal into the system's message.
template <class F>
std::thread startThread(F&& body) {
    try {
        return std::thread(std::forward<F>(body));
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), "thread constructor failed");
    }
}

}  // namespace

// Deletes itself in destroy, because it may have to outlive the TaskDispatcher while a background
// thread finishes the queue.
class TaskDispatcher::Impl {
public:
    class WorkingThread;
    using Worker = std::shared_ptr<WorkingThread>;

    Impl(bool waitOnDestroy, bool discardPendingOnDestroy, unsigned maxThreads, unsigned keepAliveThreads)
        : maxThreads_(maxThreads),
          keepAliveThreads_(keepAliveThreads),
          waitOnDestroy_(waitOnDestroy),
          discardPendingOnDestroy_(discardPendingOnDestroy) {}

    void enqueue(Job job);
    void cancelPending();
    void joinAll();
    void destroy();
    void removeThread(const Worker& worker);
    std::size_t threadCount() const {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        return workers_.size();
    }
    std::size_t pendingCount() const {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        return queue_.size();
    }

private:
    friend class WorkingThread;

    std::deque<Job> queue_;
    std::list<Worker> workers_;
    // Guards the queue, the worker list and disposed_; the wake signal is also set and reset under
    // it.
    mutable std::recursive_mutex mutex_;
    lang::Signal wake_;
    unsigned maxThreads_;
    unsigned keepAliveThreads_;
    bool waitOnDestroy_;
    bool discardPendingOnDestroy_;
    bool disposed_ = false;
};

class TaskDispatcher::Impl::WorkingThread : public std::enable_shared_from_this<WorkingThread> {
public:
    WorkingThread(Impl& owner, bool temporary) : owner_(owner), temporary_(temporary) {}

    ~WorkingThread() {
        if (running_ && !stopping_) stopping_ = true;
        if (thread_.joinable()) {
            // The last handle can be dropped on the worker's own thread, which cannot join itself
            // and so detaches.
            if (thread_.get_id() == std::this_thread::get_id())
                thread_.detach();
            else
                thread_.join();
        }
    }

    // Caller holds the dispatcher's mutex, so the thread handle is set before
    // the worker's own thread can look at the list.
    void start() {
        // Set before the thread exists, because doJob returns from its loop at once when it finds
        // this false.
        running_ = true;
        std::shared_ptr<WorkingThread> self = shared_from_this();  // bad_weak_ptr when not shared
        try {
            // The captured handle keeps the worker alive while its thread runs, even after the
            // list has let go of it.
            thread_ = startThread([self]() { self->doJob(); });
        } catch (...) {
            running_ = false;
            throw;
        }
    }

    void join() {
        if (thread_.joinable())
            thread_.join();
        else
            lang::log::log(kTag, kFile, "join", __LINE__, lang::log::WARNING,
                           "WorkingThread::join - thread not joinable");
    }

    bool isRunning() const { return running_; }
    bool isStopping() const { return stopping_; }
    bool isTemporary() const { return temporary_; }
    void setTemporary() { temporary_ = true; }

private:
    void doJob();

    Impl& owner_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> temporary_;
    std::atomic<bool> running_{false};
    std::atomic<bool> busy_{false};
    std::thread thread_;
};

void TaskDispatcher::Impl::WorkingThread::doJob() {
    lang::setCurrentThreadName("TaskDispatcher working thread");
    bool wait = false;
    while (running_) {
        if (wait) owner_.wake_.wait();
        if (stopping_) {
            running_ = false;
            break;
        }
        Job job;
        {
            std::lock_guard<std::recursive_mutex> g(owner_.mutex_);
            if (stopping_) {
                running_ = false;
                break;
            }
            if (owner_.queue_.empty()) {
                if (!temporary_) {
                    // The reset shares the mutex with the set in enqueue, so a job added after
                    // this check sets the signal again and the coming wait does not miss it.
                    owner_.wake_.reset();
                    wait = true;
                } else {
                    running_ = false;
                }
                continue;
            }
            busy_ = true;
            job = std::move(owner_.queue_.front());
            owner_.queue_.pop_front();
            // After taking the last job a kept worker waits on its next turn. If the signal is
            // still set from earlier, that turn finds the queue empty, resets it and then sleeps.
            wait = owner_.queue_.empty() && !temporary_;
        }
        {
            lang::AutoreleasePool pool;
            // A failed job is logged and the worker carries on. This covers types derived from
            // std::exception, so jobs must not throw anything else.
            try {
                job();  // an empty job throws std::bad_function_call
            } catch (const std::exception& e) {
                lang::log::log(kTag, kFile, "doJob", __LINE__, lang::log::WARNING, "Got exception: %s", e.what());
            }
            job = nullptr;  // the job's captures die before the next turn
        }
        busy_ = false;
    }
    // The worker may be freed right here (its last handle is this thread's).
    owner_.removeThread(shared_from_this());
}

void TaskDispatcher::Impl::enqueue(Job job) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (disposed_) return;
    queue_.push_back(std::move(job));
    // With the default limits of 1 and 1, the first job starts a kept worker and later ones only
    // signal it. Below the maximum a worker is started even when others are idle.
    if (workers_.size() >= maxThreads_) {
        for (const Worker& w : workers_) {
            // A temporary worker that finds the queue empty clears its running flag under this
            // mutex, so one still running here will look at the queue again and see the new job.
            if (w->isRunning() && !w->isStopping()) {
                wake_.set();
                return;
            }
        }
    }
    // Past the maximum only when every listed worker is already ending.
    std::size_t kept = static_cast<std::size_t>(
        std::count_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w->isTemporary(); }));
    // With keepAliveThreads 1 the first worker is kept (0 >= 1 is false) and a second is temporary
    // (1 >= 1). With 0, all are temporary.
    Worker worker = std::make_shared<WorkingThread>(*this, kept >= keepAliveThreads_);
    workers_.push_back(worker);
    try {
        worker->start();
    } catch (...) {
        // Only the worker is taken back. The job stays queued, so another worker can still run it
        // although the caller gets the exception.
        workers_.pop_back();
        throw;
    }
    // Idle kept workers wake too, and whichever thread gets the mutex first takes the job.
    wake_.set();
}

void TaskDispatcher::Impl::cancelPending() {
    std::deque<Job> dropped;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        dropped.swap(queue_);
        wake_.set();
    }
    // The jobs' captures are destroyed outside the lock.
}

void TaskDispatcher::Impl::removeThread(const Worker& worker) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // Finds nothing once joinAll has taken over the list. The caller's own handle keeps the worker
    // alive through the removal.
    workers_.remove(worker);
}

void TaskDispatcher::Impl::joinAll() {
    std::list<Worker> workers;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        // Lets the destructor pass quickly after an earlier dispose that has emptied the queue.
        if (disposed_ && workers_.empty() && queue_.empty()) return;
        disposed_ = true;
        // Temporary workers do not reset the signal, so the set below wakes every sleeper, and
        // each leaves once the queue is empty.
        for (const Worker& w : workers_) w->setTemporary();
        // From here threadCount gives 0, although the workers may still be running.
        workers.swap(workers_);
        wake_.set();
    }
    // Joined without the mutex, which the workers need to take jobs and to remove themselves;
    // holding it here would deadlock.
    for (const Worker& w : workers) w->join();
}

void TaskDispatcher::Impl::destroy() {
    bool hasWorkers;
    std::deque<Job> dropped;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        disposed_ = true;
        if (discardPendingOnDestroy_) {
            dropped.swap(queue_);
            wake_.set();
        }
        hasWorkers = !workers_.empty();
    }
    // The dropped jobs' captures are destroyed outside the lock and before any waiting starts.
    dropped.clear();
    if (!hasWorkers && !waitOnDestroy_) {
        delete this;
    } else if (!waitOnDestroy_) {
        // The dispatcher's owner is gone; the queue is worked off in the background.
        lang::Thread disposal(
            [this]() {
                lang::setCurrentThreadName("TaskDispatcher disposal");
                joinAll();
                delete this;
            },
            false);
        disposal.detach();
    } else {
        joinAll();
        delete this;
    }
}

TaskDispatcher::TaskDispatcher(bool waitOnDestroy, bool discardPendingOnDestroy)
    : TaskDispatcher(waitOnDestroy, discardPendingOnDestroy, 1, 1) {}

// A maxThreads of 0 works like 1, since enqueue still starts a worker when none is running.
// Negative counts become huge unsigned values.
TaskDispatcher::TaskDispatcher(bool waitOnDestroy, bool discardPendingOnDestroy, int maxThreads,
                               int keepAliveThreads)
    : impl_(new Impl(waitOnDestroy, discardPendingOnDestroy, static_cast<unsigned>(maxThreads),
                     static_cast<unsigned>(keepAliveThreads))) {}

// Destructors are noexcept by default; without noexcept(false), a failure to start the disposal
// thread would end the process and never reach the caller.
TaskDispatcher::~TaskDispatcher() noexcept(false) { impl_->destroy(); }

void TaskDispatcher::enqueue(Job job) { impl_->enqueue(std::move(job)); }
void TaskDispatcher::cancelPending() { impl_->cancelPending(); }
void TaskDispatcher::dispose() { impl_->joinAll(); }
std::size_t TaskDispatcher::getThreadCount() const { return impl_->threadCount(); }
std::size_t TaskDispatcher::getPendingCount() const { return impl_->pendingCount(); }

}  // namespace qvs
