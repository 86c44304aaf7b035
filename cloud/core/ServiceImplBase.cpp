/*
 * Runs a service's jobs on its own dispatcher and carries results to the main thread as functions
 * sent through one event, whose listener simply calls them. Disposal drops that link and raises a
 * flag under the mutex; post checks the flag under the same mutex, so nothing more is queued for a
 * disposed object. Deferred deletion disposes first, then either frees the object directly or
 * leaves the waiting to a detached thread.
 */
#include <core/ServiceImplBase.h>

#include <lang/EventProcessor.h>
#include <lang/Thread.h>

namespace qvs {

ServiceImplBase::ServiceImplBase(bool waitOnDestroy, bool discardPendingOnDestroy, int maxThreads,
                                 int keepAliveThreads)
    : dispatcher_(new TaskDispatcher(waitOnDestroy, discardPendingOnDestroy, maxThreads, keepAliveThreads)) {
    linkRun();
}

ServiceImplBase::~ServiceImplBase() {
    bool disposed;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        disposed = disposed_;
    }
    // By now the derived part is gone, so dispose reaches the empty onDispose of this class and
    // not an override.
    if (!disposed) dispose();
    dispatcher_.reset();  // a throwing dispatcher destructor ends the process here
    link_ = nullptr;
}

bool ServiceImplBase::isBusy() { return dispatcher_->getThreadCount() > 0 || dispatcher_->getPendingCount() > 0; }

void ServiceImplBase::stopTasks() { dispatcher_->dispose(); }

void ServiceImplBase::onDispose() {}

void ServiceImplBase::destroy() { delete this; }

void ServiceImplBase::linkRun() {
    lang::Ptr<lang::event::Link> link = lang::event::EventProcessor::getDefault().doListen(
        runEvent_, [](const std::function<void()>& fn) { fn(); });
    link_ = link;
}

void ServiceImplBase::post(const std::function<void()>& f) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (disposed_) return;
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, runEvent_, f);
}

void ServiceImplBase::dispose() {
    link_ = nullptr;
    std::lock_guard<std::recursive_mutex> g(mutex_);
    disposed_ = true;
    onDispose();
}

void ServiceImplBase::deleteLater() {
    dispose();
    if (!isBusy()) {
        destroy();
        return;
    }
    lang::Thread disposal(
        [this]() {
            lang::setCurrentThreadName("ServiceImpl disposal");
            // The workers are joined before destroy, since a running job may still use this
            // object.
            stopTasks();
            destroy();
        },
        false);
    disposal.detach();
}

}  // namespace qvs
