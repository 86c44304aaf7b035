// The base of a service that works on its own TaskDispatcher and hands results to
// the main thread with post. deleteLater ends it without blocking the caller: the
// object is freed at once when idle, else on a "ServiceImpl disposal" thread once
// its workers have finished.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include <core/TaskDispatcher.h>
#include <lang/Event.h>
#include <lang/Link.h>
#include <lang/Ptr.h>

namespace qvs {

class ServiceImplBase {
public:
    ServiceImplBase(bool waitOnDestroy, bool discardPendingOnDestroy, int maxThreads, int keepAliveThreads);
    // Disposes when not yet disposed, then destroys the dispatcher by its own rules.
    virtual ~ServiceImplBase();
    ServiceImplBase(const ServiceImplBase&) = delete;
    ServiceImplBase& operator=(const ServiceImplBase&) = delete;

    // The dispatcher has a worker or a queued job.
    virtual bool isBusy();
    // Works off the queue and joins every worker.
    virtual void stopTasks();
    // Called by dispose under the mutex; empty here.
    virtual void onDispose();
    virtual void destroy();

    // Connects the run event to the listener that calls what it is given, on the
    // main thread; replaces any previous link. Main thread.
    void linkRun();
    // Any thread: f runs on the main thread at the next pump of the default event
    // processor, unless this object is disposed before then.
    void post(const std::function<void()>& f);
    // Posts are dropped from now on; running and queued jobs go on.
    void dispose();
    // dispose, then destroy now (idle) or after the workers end (busy). The owner
    // must not touch the object afterwards. Throws std::system_error "thread
    // constructor failed" when the disposal thread cannot start.
    void deleteLater();

protected:
    TaskDispatcher& dispatcher() { return *dispatcher_; }

private:
    std::recursive_mutex mutex_;
    lang::event::Event<void(std::function<void()>)> runEvent_;
    lang::Ptr<lang::event::Link> link_;
    bool disposed_ = false;
    std::unique_ptr<TaskDispatcher> dispatcher_;
};

}  // namespace qvs
