// Blocking requests over the process-wide queue: a shared state with a promise
// meets the transport thread, the delivery thread and the waiting caller.
#include <net/HttpRequest.h>

#include <net/AsyncHttpRequest.h>
#include <net/AsyncQueue.h>
#include <net/HttpRequestException.h>
#include <net/detail/Transport.h>

#include <lang/Log.h>
#include <lang/Strings.h>
#include <lang/Variant.h>

#include <future>
#include <memory>

namespace net {

namespace {

// One blocking call's state, shared by the caller and the task's callbacks.
struct HttpCompat {
    // Settled by a callback and read once by the waiting caller: index 0 holds a response, index 1
    // an error.
    std::promise<lang::variant<HttpResponse, HttpError>> promise;
    // Carries a stop request from the receive callback, which returns nothing, to the progress
    // callback, whose result can cancel the task.
    bool keepGoing = true;  // transport thread only
    HttpRequest::ProgressDelegate progress;
    HttpRequest::ReceiveDelegate receive;
};

void logDelegateException(const char* what) {
    lang::log::log("HttpRequest", "net/HttpRequest", "perform", __LINE__, lang::log::ERROR,
                   "Exception in a blocking request's delegate, request cancelled: %s", what);
}

}  // namespace

HttpRequest::HttpRequest() = default;
HttpRequest::~HttpRequest() = default;

void HttpRequest::addHeader(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) throw HttpRequestException(lang::Format("Malformed header {0}", line));
    // The lower-cased key makes a repeated name replace the earlier value: "X-Id: 7" is stored as
    // "x-id" with " 7", and a later "x-ID: 8" overwrites it.
    headers_[lang::toLower(line.substr(0, colon))] = line.substr(colon + 1);
}

HttpResponse HttpRequest::get(const std::string& url) const { return perform(GET, url, std::string()); }
HttpResponse HttpRequest::head(const std::string& url) const { return perform(HEAD, url, std::string()); }
HttpResponse HttpRequest::del(const std::string& url) const { return perform(DELETE, url, std::string()); }
HttpResponse HttpRequest::post(const std::string& url, const std::string& body) const {
    return perform(POST, url, body);
}
HttpResponse HttpRequest::put(const std::string& url, const std::string& body) const {
    return perform(PUT, url, body);
}

// Turns an asynchronous task into a blocking call: it submits to the process-wide queue, sleeps on
// a future and converts an error outcome into an exception. The object's own settings are copied,
// not consumed, so it can be used for further requests.
HttpResponse HttpRequest::perform(HttpMethod method, const std::string& url, const std::string& body) const {
    // The answer is delivered on these threads: waiting there would never end.
    if (AsyncQueue::onDeliveryThread() || detail::Transport::instance().onTransportThread())
        throw HttpRequestException(
            lang::Format("A blocking HTTP request cannot wait on the thread that delivers it: {0}", url));

    AsyncHttpRequest request(method, url, timeoutMs_);
    // An empty body is appended as well, which marks the POST or PUT as having one.
    if (method == POST || method == PUT) request.appendBody(body.data(), body.data() + body.size());
    for (const auto& h : headers_) request.setHeader(h.first, h.second);

    // Shared ownership keeps the promise and delegates alive for as long as a callback holds them,
    // even after this function has returned.
    auto compat = std::make_shared<HttpCompat>();
    compat->progress = progress_;
    compat->receive = receive_;
    std::future<lang::variant<HttpResponse, HttpError>> result = compat->promise.get_future();

    request.setOnComplete([compat](HttpResponse&& response) {
        compat->promise.set_value(lang::variant<HttpResponse, HttpError>(std::in_place_index<0>, std::move(response)));
    });
    request.setOnFail([compat](HttpError&& error) {
        compat->promise.set_value(lang::variant<HttpResponse, HttpError>(std::in_place_index<1>, std::move(error)));
    });
    if (compat->receive) {
        request.setOnReceive([compat](const void* data, unsigned long size) {
            try {
                // Taking fewer bytes than offered asks for a stop: 1000 returned for a block of
                // 4096 sets the flag to false.
                compat->keepGoing = compat->receive(data, size) == size;
            } catch (const std::exception& e) {
                // The exception is logged and becomes a stop request here instead of travelling
                // into the transport's code.
                logDelegateException(e.what());
                compat->keepGoing = false;
            }
        });
    }
    // A receive delegate alone also needs the progress callback, as that is where its stop request
    // takes effect.
    if (compat->receive || compat->progress) {
        request.setOnProgress([compat](Progress p) {
            if (compat->keepGoing) {
                if (!compat->progress) return true;
                try {
                    compat->keepGoing = compat->progress(static_cast<double>(p.total), static_cast<double>(p.bytes),
                                                         1.0, 1.0);
                } catch (const std::exception& e) {
                    logDelegateException(e.what());
                    compat->keepGoing = false;
                }
                if (compat->keepGoing) return true;
            }
            // Wakes the caller with code 0 before the false result cancels the task; perform then
            // throws "Request cancelled" with that code.
            compat->promise.set_value(
                lang::variant<HttpResponse, HttpError>(std::in_place_index<1>, HttpError(0, "Request cancelled")));
            return false;
        });
    }
    request.submit(AsyncQueue::instance().queue());

    // Blocks until one of the callbacks has settled the promise; this wait has no time limit of
    // its own.
    lang::variant<HttpResponse, HttpError> value = result.get();
    // get_if gives null when the variant holds a response, so any HTTP status, 404 included, skips
    // the throw.
    if (HttpError* error = lang::get_if<1>(&value))
        throw HttpRequestException(
            lang::Format("HTTP request failed with code {0,d}: {1}", error->code, error->message));
    return std::move(lang::get<0>(value));
}

}  // namespace net
