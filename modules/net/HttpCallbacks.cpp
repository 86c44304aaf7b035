// Moving and emptying the callback block.
#include <net/HttpCallbacks.h>

namespace net {

// Transfers the four functions between blocks and empties them, while each block keeps its own
// mutex, which cannot be moved.
HttpCallbacks::HttpCallbacks(HttpCallbacks&& other) noexcept
    : onProgress(std::move(other.onProgress)),
      onReceive(std::move(other.onReceive)),
      onComplete(std::move(other.onComplete)),
      onFail(std::move(other.onFail)) {}

HttpCallbacks& HttpCallbacks::operator=(HttpCallbacks&& other) noexcept {
    if (this != &other) {
        // Only the target's lock is taken, so no other thread may be using the source during the
        // move.
        std::lock_guard<std::recursive_mutex> guard(lock);
        onProgress = std::move(other.onProgress);
        onReceive = std::move(other.onReceive);
        onComplete = std::move(other.onComplete);
        onFail = std::move(other.onFail);
    }
    return *this;
}

void HttpCallbacks::clear() {
    std::function<bool(Progress)> progress;
    std::function<void(const void*, unsigned long)> receive;
    std::function<void(HttpResponse&&)> complete;
    std::function<void(HttpError&&)> fail;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // Swapping with empty locals leaves each member definitely empty, which a plain move from
        // a std::function does not promise.
        progress.swap(onProgress);
        receive.swap(onReceive);
        complete.swap(onComplete);
        fail.swap(onFail);
    }
    // The functions (and what they hold) are destroyed outside the lock.
}

}  // namespace net
