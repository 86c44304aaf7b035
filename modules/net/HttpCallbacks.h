// The four callbacks of an HTTP task and the recursive lock held while any of them
// runs or while they are emptied, so that a callback is never emptied mid-call.
#pragma once

#include <functional>
#include <mutex>

#include <net/HttpError.h>
#include <net/HttpResponse.h>
#include <net/Progress.h>

namespace net {

struct HttpCallbacks {
    HttpCallbacks() = default;
    // Moves the four functions; the new block has a lock of its own.
    HttpCallbacks(HttpCallbacks&& other) noexcept;
    HttpCallbacks& operator=(HttpCallbacks&& other) noexcept;

    // Empties all four under the lock.
    void clear();

    std::recursive_mutex lock;
    std::function<bool(Progress)> onProgress;                  // false cancels the task
    std::function<void(const void*, unsigned long)> onReceive;  // body bytes instead of body
    std::function<void(HttpResponse&&)> onComplete;
    std::function<void(HttpError&&)> onFail;
};

}  // namespace net
