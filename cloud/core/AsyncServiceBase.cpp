/*
 * Runs a service's HTTP traffic on one worker thread and carries functions from any thread to the
 * main one. Service requests pass through invokeAsyncHttpMethod and ready requests go directly to
 * the shared AsyncHttpClient, both inside guarded, which turns a qvs::Exception into a posted
 * onError. The client is given queue_, which the worker drains. A posted function travels as the
 * argument of event_ and is called by the single listener that link_ keeps connected. Teardown has
 * a fixed order: listener, thread, queue.
 */
#include <core/AsyncServiceBase.h>

#include <core/Exception.h>
#include <lang/EventProcessor.h>

namespace qvs {
namespace core {

namespace {

const lang::event::Event<void()> kActivityEvents[4];

}  // namespace

// The index is not checked and must be 0 to 3.
const lang::event::Event<void()>& applicationActivityEvent(int index) { return kActivityEvents[index]; }

AsyncServiceBase::AsyncServiceBase(const std::string& name) : queue_(new net::HttpTaskQueue) {
    net::HttpTaskQueue* queue = queue_.get();
    // The thread gets its own copy of the name because name_ is assigned only after the thread has
    // started. The raw queue pointer stays valid because the thread is joined before queue_ is
    // reset.
    thread_.reset(new lang::Thread(
        [queue, name]() {
            if (!name.empty()) lang::setCurrentThreadName(name.c_str());
            queue->run();
        },
        true));
    name_ = name;
    link_ = lang::event::EventProcessor::getDefault().doListen(event_,
                                                              [](const std::function<void()>& fn) { fn(); });
}

AsyncServiceBase::~AsyncServiceBase() {
    unlinkRun();
    stopThread();
    queue_.reset();
}

void AsyncServiceBase::unlinkRun() { link_ = nullptr; }

void AsyncServiceBase::stopThread() {
    // A null thread_ means an earlier call has already stopped it, as when a derived destructor
    // came first.
    if (!thread_) return;
    // Closing must precede the join, which waits for run to return.
    queue_->close();
    thread_.reset();  // joins
}

void AsyncServiceBase::post(const std::function<void()>& fn) { postDelayed(fn, 0.0f); }

void AsyncServiceBase::postDelayed(const std::function<void()>& fn, float delay) {
    lang::event::EventProcessor::getDefault().enqueue(0, delay, event_, fn);
}

// Calls send at once on the caller's thread, so lambdas passed here may capture by reference.
// Other exception types pass through, and with an empty onError the qvs::Exception is dropped.
template <class F>
void AsyncServiceBase::guarded(const HttpFailure& onError, F&& send) {
    try {
        send();
    } catch (const qvs::Exception& e) {
        if (!onError) return;
        // The text is copied because e is gone by the time the posted function runs.
        std::string text = e.what();
        post([onError, text]() {
            // A captured value is const inside this lambda, so a local copy is needed to move
            // from.
            std::string message = text;
            onError(net::HttpError(500, std::move(message)));
        });
    }
}

void AsyncServiceBase::invokeAsyncHttpMethod(int method, Identity identity, const ServiceRequest& request,
                                             net::HttpTaskQueue& queue, const HttpSuccess& onSuccess,
                                             const HttpFailure& onError, bool silent) {
    AsyncHttpClient& client = AsyncHttpClient::getInstance();
    const char* tag = name_.c_str();
    guarded(onError, [&]() {
        // For example, method 2 ends in client.post.
        switch (method) {
            case DELETE_METHOD: client.del(identity, request, queue, onSuccess, onError, silent, tag); break;
            case GET_METHOD: client.get(identity, request, queue, onSuccess, onError, silent, tag); break;
            case POST_METHOD: client.post(identity, request, queue, onSuccess, onError, silent, tag); break;
            case PUT_METHOD: client.put(identity, request, queue, onSuccess, onError, silent, tag); break;
            default: break;
        }
    });
}

void AsyncServiceBase::httpGet(Identity identity, const ServiceRequest& request, const HttpSuccess& onSuccess,
                               const HttpFailure& onError, bool silent) {
    invokeAsyncHttpMethod(GET_METHOD, std::move(identity), request, *queue_, onSuccess, onError, silent);
}

void AsyncServiceBase::httpPut(Identity identity, const ServiceRequest& request, const HttpSuccess& onSuccess,
                               const HttpFailure& onError, bool silent) {
    invokeAsyncHttpMethod(PUT_METHOD, std::move(identity), request, *queue_, onSuccess, onError, silent);
}

void AsyncServiceBase::httpPost(Identity identity, const ServiceRequest& request, const HttpSuccess& onSuccess,
                                const HttpFailure& onError, bool silent) {
    invokeAsyncHttpMethod(POST_METHOD, std::move(identity), request, *queue_, onSuccess, onError, silent);
}

// No identity is involved, so this bypasses the method switch.
void AsyncServiceBase::httpGet(const Request& request, const HttpSuccess& onSuccess, const HttpFailure& onError,
                               bool silent) {
    guarded(onError, [&]() {
        AsyncHttpClient::getInstance().get(request, *queue_, onSuccess, onError, silent, name_.c_str());
    });
}

void AsyncServiceBase::httpPost(const Request& request, const HttpSuccess& onSuccess, const HttpFailure& onError,
                                bool silent) {
    guarded(onError, [&]() {
        AsyncHttpClient::getInstance().post(request, *queue_, onSuccess, onError, silent, name_.c_str());
    });
}

void AsyncServiceBase::httpHead(const Request& request, const HttpSuccess& onSuccess, const HttpFailure& onError,
                                bool silent) {
    guarded(onError, [&]() {
        AsyncHttpClient::getInstance().head(request, *queue_, onSuccess, onError, silent, name_.c_str());
    });
}

}  // namespace core
}  // namespace qvs
