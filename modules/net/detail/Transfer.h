// One running transfer: a curl easy handle configured from a task's request, and
// the callbacks through which curl feeds the task. Transport thread only.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

#include <net/detail/ResponseHead.h>

namespace net {

struct HttpTaskImpl;

namespace detail {

struct Session;

struct Transfer {
    Transfer(Session& owner, std::shared_ptr<HttpTaskImpl> t);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Makes and configures the easy handle; false (with a reason) when curl refuses.
    bool configure(CURLSH* share, long long idleLimit, std::string& reason);
    // Fills status, URL, header lines, cookie lines and the expected total.
    void readHead();
    void touch();

    Session& session;
    std::shared_ptr<HttpTaskImpl> task;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    ResponseHead head;
    bool headRead = false;
    bool timedOut = false;
    long long idleLimitMs = 0;
    long long lastActivityMs = 0;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

}  // namespace detail
}  // namespace net
