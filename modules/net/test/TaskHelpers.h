// Test helpers: a queue with its delivery thread, and a recorder of one task's
// callbacks that tests wait on with a bounded timeout.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <lang/Thread.h>
#include <net/AsyncHttpRequest.h>
#include <net/HttpTaskQueue.h>

namespace nettest {

// A queue whose run() loops on its own thread until the helper goes.
struct RunningQueue {
    RunningQueue() : thread([this] { queue.run(); }, true) {}
    ~RunningQueue() {
        queue.close();
        thread.join();
    }
    net::HttpTaskQueue queue;
    lang::Thread thread;
};

// What one task reported. Share it with the callbacks through a shared_ptr.
struct Outcome {
    std::mutex mutex;
    std::condition_variable changed;
    int completes = 0;
    int fails = 0;
    int progressCalls = 0;
    net::HttpResponse response;
    int errorCode = 0;
    std::string errorMessage;
    std::string received;  // bytes given to onReceive
    std::thread::id deliveredOn;

    // Installs onComplete and onFail (and onReceive when receive is true).
    static std::shared_ptr<Outcome> attach(net::AsyncHttpRequest& request, bool receive = false) {
        auto o = std::make_shared<Outcome>();
        request.setOnComplete([o](net::HttpResponse&& r) {
            std::lock_guard<std::mutex> g(o->mutex);
            ++o->completes;
            o->response = std::move(r);
            o->deliveredOn = std::this_thread::get_id();
            o->changed.notify_all();
        });
        request.setOnFail([o](net::HttpError&& e) {
            std::lock_guard<std::mutex> g(o->mutex);
            ++o->fails;
            o->errorCode = e.code;
            o->errorMessage = e.message;
            o->deliveredOn = std::this_thread::get_id();
            o->changed.notify_all();
        });
        if (receive) {
            request.setOnReceive([o](const void* data, unsigned long size) {
                std::lock_guard<std::mutex> g(o->mutex);
                o->received.append(static_cast<const char*>(data), size);
            });
        }
        return o;
    }

    // Waits until a completion or failure arrived; false on timeout.
    bool wait(int timeoutMs = 10000) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return completes + fails > 0; });
    }
    int calls() {
        std::lock_guard<std::mutex> g(mutex);
        return completes + fails;
    }
};

// Waits until pred() holds, polling every millisecond; false on timeout.
template <class P>
bool waitUntil(P pred, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace nettest
