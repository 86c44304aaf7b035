// Test fixture: a cpp-httplib server on 127.0.0.1 on a free port with canned
// handlers (statuses, delays, slow and cut bodies, odd Content-Length values,
// cookies, redirects to any URL, large bodies), what it saw of each request, and a count
// of connections opened and closed. Optionally TLS or reset-on-close.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace nettest {

struct SeenRequest {
    std::string method;
    std::string path;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    int remotePort = 0;

    // The value of a header (any letter case), "" when absent; count of fields of that name.
    std::string header(const std::string& name) const;
    size_t headerCount(const std::string& name) const;
};

class LocalServer {
public:
    enum Mode { PLAIN, TLS, RESET_ON_CLOSE };

    // TLS needs the certificate and key files of the server. An idle connection is
    // closed by the server after keepAliveSeconds (stopping waits that long for
    // connections a client keeps open).
    explicit LocalServer(Mode mode = PLAIN, const std::string& certFile = "", const std::string& keyFile = "",
                         int keepAliveSeconds = 1);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path ("https" in TLS mode).
    std::string url(const std::string& path) const;

    std::vector<SeenRequest> seen() const;
    // The last request seen for a path; empty when none.
    SeenRequest lastSeen(const std::string& path) const;
    size_t handled() const;
    // Bounded waits for counts to reach n; true when they did.
    bool waitHandled(size_t n, int timeoutMs = 10000) const;
    size_t connectionsOpened() const;
    size_t connectionsClosed() const;
    bool waitConnectionsClosed(size_t n, int timeoutMs = 10000) const;

    // Lets the handlers that hold their answer back ("/delay", "/stall") go on.
    void release();

    struct Shared;

private:
    void installHandlers();

    Mode mode_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace nettest
