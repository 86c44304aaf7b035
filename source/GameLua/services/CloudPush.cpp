#include <GameLua/services/CloudPush.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include <core/Exception.h>
#include <lang/EventProcessor.h>
#include <push/PushNotifications.h>

namespace services {

namespace {

// One request, shared by the waiting registration thread and the main thread.
// The push service links itself to the main thread's event processor, so it is
// made, used and destroyed on the main thread only.
struct Request {
    std::unique_ptr<qvs::PushNotifications> push;  // main thread only

    std::mutex mutex;  // guards done and error
    std::condition_variable arrived;
    bool done = false;
    std::string error;  // the service's exception text, "" when none

    void finish(const std::string& text = "") {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        error = text;
        arrived.notify_all();
    }
};

void onMainThread(std::function<void()> fn) {
    lang::event::EventProcessor::getDefault().enqueueFunction(0, std::move(fn), 0.0f);
}

// Main thread: destroys the service later, never inside one of its callbacks.
void release(const std::shared_ptr<Request>& request) {
    onMainThread([request] { request->push.reset(); });
}

}  // namespace

CloudPush::CloudPush(std::shared_ptr<qvs::IdentitySessionBase> session) : session_(std::move(session)) {}

void CloudPush::registerDevice(bool enable, const std::string& deviceToken) {
    auto request = std::make_shared<Request>();
    std::shared_ptr<qvs::IdentitySessionBase> session = session_;
    onMainThread([request, session, enable, deviceToken] {
        try {
            request->push = std::make_unique<qvs::PushNotifications>(session, deviceToken);
        } catch (const qvs::Exception& e) {
            request->finish(e.what());
            return;
        }
        // The outcome is not reported to the game; the callbacks end the wait,
        // and a failure is thrown to the registration thread, which logs it.
        auto onSuccess = [request] {
            request->finish();
            release(request);
        };
        auto onError = [request](int code, const std::string& text) {
            request->finish(text.empty() ? "the push service answered with error " + std::to_string(code) : text);
            release(request);
        };
        if (enable)
            request->push->registerDevice(onSuccess, onError);
        else
            request->push->unregisterDevice(onSuccess, onError);
    });
    std::unique_lock<std::mutex> lock(request->mutex);
    const bool answered =
        request->arrived.wait_for(lock, std::chrono::milliseconds(ANSWER_WAIT_MS), [&] { return request->done; });
    if (!answered) {
        lock.unlock();
        // No answer in time: the service goes; a late answer reaches no one.
        onMainThread([request] { request->push.reset(); });
        throw qvs::Exception("the push service did not answer within " + std::to_string(ANSWER_WAIT_MS / 1000) +
                             " s");
    }
    if (!request->error.empty()) throw qvs::Exception(request->error);
}

}  // namespace services
