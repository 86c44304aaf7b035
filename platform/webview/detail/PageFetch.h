// One page GET of the web-view stand-in's fetch mode through the engine's HTTP
// client: the transfer runs on the client's threads and its outcome is handed
// to the main thread through the default event processor. Started, cancelled
// and finished on the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <net/HttpResponse.h>

namespace platform {
namespace detail {

class PageFetch {
public:
    // error: 0 for any HTTP answer (whatever its status), else the URL-loading
    // code (-1001 timed out, -1004 cannot connect, ...). Runs on the main thread,
    // at most once. Whatever it captures may be destroyed on another thread.
    using Done = std::function<void(int error, net::HttpResponse& response)>;

    // timeoutMs: the longest time no byte may move.
    static std::shared_ptr<PageFetch> start(const std::string& url, long long timeoutMs, Done done);

    // done never runs after this; a body still arriving is cut off.
    void cancel();

private:
    PageFetch() = default;
    static void deliver(const std::shared_ptr<PageFetch>& fetch, int error,
                        const std::shared_ptr<net::HttpResponse>& response);

    Done done_;                         // main thread only
    std::atomic<bool> cancelled_{false};  // read by the transport thread
};

}  // namespace detail
}  // namespace platform
