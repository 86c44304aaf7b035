// The page GET on the HTTP client's threads and its hand-over to the main thread.
#include <webview/detail/PageFetch.h>

#include <exception>

#include <lang/EventProcessor.h>
#include <net/AsyncHttpRequest.h>
#include <net/AsyncQueue.h>

namespace platform {
namespace detail {

namespace {
constexpr int ERROR_UNKNOWN = -1;
constexpr int ERROR_BAD_URL = -1000;
}  // namespace

std::shared_ptr<PageFetch> PageFetch::start(const std::string& url, long long timeoutMs, Done done) {
    std::shared_ptr<PageFetch> fetch(new PageFetch());
    fetch->done_ = std::move(done);
    net::AsyncHttpRequest request = net::AsyncHttpRequest::get(url, timeoutMs);
    request.setOnProgress([fetch](net::Progress) { return !fetch->cancelled_.load(); });
    request.setOnComplete([fetch](net::HttpResponse&& response) {
        deliver(fetch, 0, std::make_shared<net::HttpResponse>(std::move(response)));
    });
    request.setOnFail([fetch, url](net::HttpError&& e) {
        auto response = std::make_shared<net::HttpResponse>();
        response->url = url;
        deliver(fetch, e.code != 0 ? e.code : ERROR_UNKNOWN, response);
    });
    try {
        request.submit(net::AsyncQueue::instance().queue());
    } catch (const std::exception&) {
        auto response = std::make_shared<net::HttpResponse>();
        response->url = url;
        deliver(fetch, ERROR_BAD_URL, response);
    }
    return fetch;
}

void PageFetch::cancel() {
    cancelled_.store(true);
    done_ = nullptr;
}

// Any thread: the HTTP client's delivery thread, or the caller of start. The
// queued call holds the fetch, so it outlives a starter that has dropped it.
void PageFetch::deliver(const std::shared_ptr<PageFetch>& fetch, int error,
                        const std::shared_ptr<net::HttpResponse>& response) {
    lang::event::EventProcessor::getDefault().enqueue(
        0, 0.0f, lang::event::RUN, std::function<void()>([fetch, error, response]() {
            if (!fetch->done_) return;
            Done done = std::move(fetch->done_);
            fetch->done_ = nullptr;
            done(error, *response);
        }));
}

}  // namespace detail
}  // namespace platform
