// Blocking HTTP requests: the calling thread waits until the answer has been
// delivered on the process-wide queue's "AsyncHttpQueue" thread. An HTTP error
// status is a response; a transport failure throws net::HttpRequestException.
// The delegates run on the transport thread while the caller waits.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include <lang/Object.h>
#include <net/HttpMethod.h>
#include <net/HttpResponse.h>

namespace net {

class HttpRequest : public lang::Object {
public:
    // (expected total, bytes received, 1.0, 1.0) -> false stops the transfer.
    using ProgressDelegate = std::function<bool(double, double, double, double)>;
    // (data, size) -> bytes consumed; fewer than size stops the transfer.
    using ReceiveDelegate = std::function<size_t(const void*, size_t)>;

    HttpRequest();
    ~HttpRequest() override;

    // Passed as the task's timeout in milliseconds (0: the default idle limit).
    void setTimeout(int ms) { timeoutMs_ = ms; }
    // "Name: value"; the name is lower-cased, the value kept untrimmed. Throws
    // net::HttpRequestException "Malformed header {0}" for a line without ':'.
    void addHeader(const std::string& line);
    void setProgressCallback(ProgressDelegate delegate) { progress_ = std::move(delegate); }
    void setReceiveCallback(ReceiveDelegate delegate) { receive_ = std::move(delegate); }

    HttpResponse get(const std::string& url) const;
    HttpResponse head(const std::string& url) const;
    HttpResponse del(const std::string& url) const;
    HttpResponse post(const std::string& url, const std::string& body) const;
    HttpResponse put(const std::string& url, const std::string& body) const;

    const std::map<std::string, std::string>& headers() const { return headers_; }
    int timeout() const { return timeoutMs_; }

private:
    HttpResponse perform(HttpMethod method, const std::string& url, const std::string& body) const;

    std::map<std::string, std::string> headers_;  // lower-case name -> value
    int timeoutMs_ = 0;
    ProgressDelegate progress_;
    ReceiveDelegate receive_;
};

}  // namespace net
