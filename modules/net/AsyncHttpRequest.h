// An HTTP request with its callbacks, built by one thread and submitted once to a
// net::HttpTaskQueue, which runs it and reports the outcome through the callbacks:
// onReceive and onProgress on the transport thread, onComplete or onFail on the
// thread that runs the queue. An HTTP error status is a completion.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <net/HttpCallbacks.h>
#include <net/HttpMethod.h>
#include <net/HttpTask.h>

namespace net {

class HttpTaskQueue;
struct AsyncHttpRequestImpl;

class AsyncHttpRequest {
public:
    // timeoutMs: the longest time no byte may move before the transfer ends with
    // -1001; 0 or less uses the transport's default idle limit.
    AsyncHttpRequest(HttpMethod method, const std::string& url, long long timeoutMs);
    ~AsyncHttpRequest();
    AsyncHttpRequest(AsyncHttpRequest&& other) noexcept;
    AsyncHttpRequest& operator=(AsyncHttpRequest&& other) noexcept;
    AsyncHttpRequest(const AsyncHttpRequest&) = delete;
    AsyncHttpRequest& operator=(const AsyncHttpRequest&) = delete;

    static AsyncHttpRequest get(const std::string& url, long long timeoutMs);
    static AsyncHttpRequest head(const std::string& url, long long timeoutMs);
    static AsyncHttpRequest post(const std::string& url, long long timeoutMs);
    static AsyncHttpRequest put(const std::string& url, long long timeoutMs);
    static AsyncHttpRequest del(const std::string& url, long long timeoutMs);

    // A second call for the same field name (any letter case) replaces the value.
    AsyncHttpRequest& setHeader(const std::string& name, const std::string& value);
    // "Name: value": split at the first ':', the value kept untrimmed. A line
    // without a colon is ignored.
    AsyncHttpRequest& addHeader(const std::string& line);
    // Request cookies, one per name in any letter case; joined into the "Cookie"
    // field at submission.
    AsyncHttpRequest& setCookie(const std::string& name, const std::string& value);
    AsyncHttpRequest& appendBody(const char* begin, const char* end);

    AsyncHttpRequest& setOnProgress(std::function<bool(Progress)> f);
    AsyncHttpRequest& setOnReceive(std::function<void(const void*, unsigned long)> f);
    AsyncHttpRequest& setOnComplete(std::function<void(HttpResponse&&)> f);
    AsyncHttpRequest& setOnFail(std::function<void(HttpError&&)> f);

    // Starts the transfer at once. The request gives its contents to the task: it
    // is submitted once; a second submit throws lang::Exception.
    HttpTask submit(HttpTaskQueue& queue);

    HttpMethod method() const { return method_; }
    // The request's platform part; its request record is null after submit.
    AsyncHttpRequestImpl* impl() const { return impl_.get(); }

private:
    HttpMethod method_;
    std::unique_ptr<AsyncHttpRequestImpl> impl_;
};

}  // namespace net
