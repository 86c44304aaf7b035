// A small pool of worker threads for jobs without arguments or result: first in,
// first out, growing to maxThreads with demand, keeping keepAliveThreads workers
// between bursts. Results reach the main thread by other means (ServiceImplBase::post).
#pragma once

#include <cstddef>
#include <functional>

namespace qvs {

class TaskDispatcher {
public:
    using Job = std::function<void()>;

    // maxThreads 1, keepAliveThreads 1.
    TaskDispatcher(bool waitOnDestroy, bool discardPendingOnDestroy);
    TaskDispatcher(bool waitOnDestroy, bool discardPendingOnDestroy, int maxThreads, int keepAliveThreads);
    // Stops taking jobs (and drops the queue when discardPendingOnDestroy). With
    // waitOnDestroy the queue is worked off and the workers joined here; without
    // it a detached "TaskDispatcher disposal" thread does that and this returns
    // at once. Throws std::system_error "thread constructor failed" when that
    // thread cannot start.
    ~TaskDispatcher() noexcept(false);
    TaskDispatcher(const TaskDispatcher&) = delete;
    TaskDispatcher& operator=(const TaskDispatcher&) = delete;

    // Any thread. Dropped silently once disposed.
    void enqueue(Job job);
    // Drops every job no worker has taken yet; running jobs go on.
    void cancelPending();
    // Stops taking jobs, lets the workers finish the queue and joins them.
    // Must not be called from a job of this dispatcher.
    void dispose();

    std::size_t getThreadCount() const;
    std::size_t getPendingCount() const;

    class Impl;

private:
    Impl* impl_;  // freed by the destructor or by the disposal thread
};

}  // namespace qvs
