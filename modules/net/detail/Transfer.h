// One running transfer: a curl easy handle configured from a task's request, and
// the callbacks through which curl feeds the task. Transport thread only.
#pragma once

#include <net/detail/Libcurl.h>

#include <memory>
#include <string>

#include <net/detail/ResponseHead.h>

namespace net {

struct HttpTaskImpl;

namespace detail {

struct Session;

struct Transfer {
    Transfer(Session& owner, std::shared_ptr<HttpTaskImpl> t);
    // The transfer to the target of a redirection the previous one ended with.
    Transfer(Session& owner, const Transfer& previous);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Makes and configures the easy handle; false (with a reason) when curl refuses.
    bool configure(CURLSH* share, long long idleLimit, std::string& reason);
    // Fills status, URL, header lines, cookie lines and the expected total.
    void readHead();
    void touch();
    // At the end of a redirection's head: where it leads (next), or none when
    // the redirection is the final response.
    void chooseRedirect();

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

    // What this transfer sends: the request's, or what a redirection left of it.
    std::string url;
    std::string method;
    bool sendsOwnFields = true;  // the request's header fields and Cookie field
    int redirects = 0;           // redirections followed before this transfer
    int redirectStatus = 0;
    std::string next;  // the redirection to follow when this transfer ends; "" none
    bool nextSameOrigin = false;  // next has this transfer's scheme, host and port
};

}  // namespace detail
}  // namespace net
