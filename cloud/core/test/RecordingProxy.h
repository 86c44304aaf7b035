// Test helper: a transport that records each call (operation, URL, body, header
// lines, timeout) and answers with a scripted list of responses (then 200 "").
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <core/HttpClient.h>
#include <core/NetworkAccessProxy.h>

namespace cloudtest {

// Replaces the network beneath the HttpClient singleton for as long as a RecordingProxy lives.
// Each transport operation goes through take(), which stores a ProxyCall and returns the next
// scripted response. A test queues responses with answer() before the requests and reads calls()
// after them; one mutex guards both lists, so requests may come from several threads.
struct ProxyCall {
    std::string op, url, body;
    std::vector<std::string> headers;
    int timeout = 0;
    bool delegates = false;
};

class RecordingProxy : public qvs::NetworkAccessProxy {
public:
    RecordingProxy() { qvs::HttpClient::getInstance().setProxy(this); }
    // Leaves the client with a null proxy, not with an earlier one, so the lives of two of these
    // must not overlap.
    ~RecordingProxy() override { qvs::HttpClient::getInstance().setProxy(nullptr); }

    void answer(int status, const std::string& body = "") {
        net::HttpResponse r;
        r.statusCode = status;
        r.body = body;
        std::lock_guard<std::mutex> g(lock);
        answers.push_back(r);
    }
    // Returns a copy made under the lock, which stays valid while further calls are recorded.
    std::vector<ProxyCall> calls() {
        std::lock_guard<std::mutex> g(lock);
        return calls_;
    }

    net::HttpResponse get(const std::string& u, const Headers& h, int t) override { return take("get", u, "", h, t); }
    // The delegates are neither kept nor called: a body queued with answer() comes back only in
    // the response.
    net::HttpResponse get(const std::string& u, const Headers& h, int t, const net::HttpRequest::ProgressDelegate&,
                          const net::HttpRequest::ReceiveDelegate&) override {
        return take("get+", u, "", h, t);
    }
    net::HttpResponse post(const std::string& u, const std::string& b, const Headers& h, int t) override {
        return take("post", u, b, h, t);
    }
    net::HttpResponse put(const std::string& u, const std::string& b, const Headers& h, int t) override {
        return take("put", u, b, h, t);
    }
    net::HttpResponse del(const std::string& u, const Headers& h, int t) override { return take("del", u, "", h, t); }
    net::HttpResponse head(const std::string& u, const Headers& h, int t) override { return take("head", u, "", h, t); }

private:
    net::HttpResponse take(const char* op, const std::string& u, const std::string& b, const Headers& h, int t) {
        std::lock_guard<std::mutex> g(lock);
        calls_.push_back({op, u, b, std::vector<std::string>(h.begin(), h.end()), t, std::string(op) == "get+"});
        net::HttpResponse r;
        r.statusCode = 200;
        // Responses are used up in order, whatever the operation or URL: after a single
        // answer(404), the first call gets 404 and the second 200.
        if (!answers.empty()) {
            r = answers.front();
            answers.pop_front();
        }
        return r;
    }

    std::mutex lock;
    std::deque<net::HttpResponse> answers;
    std::vector<ProxyCall> calls_;
};

}  // namespace cloudtest
