// The canned handlers of the test server and its per-connection threads.
#include "LocalServer.h"

#include <httplib.h>
#include <strings.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <list>
#include <stdexcept>

namespace nettest {

// Runs an HTTP or HTTPS server on a free loopback port and gives canned answers by path. Each
// handler first records its request in Shared, where tests look up or wait for what arrived.
// Handlers and connection threads hold Shared by shared_ptr, and its one mutex and condition
// variable serve the request log, the connection counts and the release flag. The constructor
// installs the handlers, binds, then starts the listening thread; the destructor frees handlers
// that are held back before it stops the server and joins that thread.
std::string SeenRequest::header(const std::string& name) const {
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return h.second;
    return "";
}

// Tells an absent field from an empty one, which header() both reports as "", and one joined field
// from several.
size_t SeenRequest::headerCount(const std::string& name) const {
    size_t n = 0;
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) ++n;
    return n;
}

// The mutex guards all the fields below. A change to seen, closed or released is followed by a
// notification; opened has none because no wait here depends on it.
struct LocalServer::Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<SeenRequest> seen;
    size_t opened = 0;
    size_t closed = 0;
    bool released = false;

    // The copy is built before the lock is taken, which keeps the locked part short. Repeated
    // header fields stay separate entries, as headerCount needs.
    void record(const httplib::Request& req) {
        SeenRequest s;
        s.method = req.method;
        s.path = req.path;
        s.body = req.body;
        for (const auto& h : req.headers) s.headers.emplace_back(h.first, h.second);
        s.remotePort = req.remote_port;
        std::lock_guard<std::mutex> g(mutex);
        seen.push_back(std::move(s));
        changed.notify_all();
    }

    // Holds a handler back until release() or the bound.
    void holdBack(int boundMs) {
        std::unique_lock<std::mutex> lock(mutex);
        // The flag is tested before waiting and is not reset, so a handler that arrives after
        // release() is not held at all.
        changed.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return released; });
    }
};

namespace {

// One thread per connection, so stalled handlers never starve other requests; the
// end of a connection's task is the end of the connection.
class ThreadPerConnection : public httplib::TaskQueue {
public:
    explicit ThreadPerConnection(std::shared_ptr<LocalServer::Shared> shared) : shared_(std::move(shared)) {}
    // A second shutdown() finds an empty list and does nothing.
    ~ThreadPerConnection() override { shutdown(); }

    // httplib hands over one task per accepted connection. Finished threads are joined first, so
    // the list does not grow with every connection the server has had.
    void enqueue(std::function<void()> fn) override {
        std::lock_guard<std::mutex> g(mutex_);
        reap();
        {
            std::lock_guard<std::mutex> s(shared_->mutex);
            // Counted before the thread starts, so closed cannot get ahead of opened.
            ++shared_->opened;
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto shared = shared_;
        workers_.push_back(Worker{std::thread([fn, done, shared] {
                                      fn();
                                      {
                                          // fn returns when the connection is over, keep-alive
                                          // requests included, so closed counts connections and
                                          // not requests.
                                          std::lock_guard<std::mutex> s(shared->mutex);
                                          ++shared->closed;
                                          shared->changed.notify_all();
                                      }
                                      // Set last, so that a join in reap() waits only for the
                                      // thread to return.
                                      done->store(true);
                                  }),
                                  done});
    }

    void shutdown() override {
        std::list<Worker> all;
        {
            std::lock_guard<std::mutex> g(mutex_);
            // The list is taken out under the lock and joined outside it, so a long join does not
            // keep mutex_ held.
            all.swap(workers_);
        }
        for (auto& w : all)
            if (w.thread.joinable()) w.thread.join();
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // The caller holds mutex_. A thread must be joined before its Worker is erased, since
    // destroying a joinable std::thread ends the program.
    void reap() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::shared_ptr<LocalServer::Shared> shared_;
    std::mutex mutex_;
    std::list<Worker> workers_;
};

std::string pattern(size_t n) {
    std::string s(n, '\0');
    // The letters repeat after 26: index 25 is 'z' and index 26 is 'a' again, so a lost or shifted
    // piece shows up in a comparison.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

}  // namespace

LocalServer::LocalServer(Mode mode, const std::string& certFile, const std::string& keyFile, int keepAliveSeconds)
    : mode_(mode), shared_(std::make_shared<Shared>()) {
    if (mode == TLS)
        server_.reset(new httplib::SSLServer(certFile.c_str(), keyFile.c_str()));
    else
        server_.reset(new httplib::Server());
    // An SSLServer is not valid when its certificate or key cannot be loaded.
    if (!server_->is_valid()) throw std::runtime_error("test server not valid");
    auto shared = shared_;
    // httplib takes ownership of the returned queue and deletes it when listening ends.
    server_->new_task_queue = [shared] { return new ThreadPerConnection(shared); };
    // High enough that a connection is ended by the idle timeout or by a peer, not by its number
    // of requests.
    server_->set_keep_alive_max_count(100000);
    server_->set_keep_alive_timeout(keepAliveSeconds);
    server_->set_tcp_nodelay(true);
    if (mode == RESET_ON_CLOSE) {
        // This replaces httplib's default socket options, so SO_REUSEADDR has to be set here as
        // well.
        server_->set_socket_options([](int sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            linger l{1, 0};  // closing sends a reset; accepted sockets inherit it
            setsockopt(sock, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        });
    }
    installHandlers();
    // The system picks the port, so several servers can run at once. Binding comes before the
    // thread starts, so port_ is known to url() and connections can already queue.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test server could not bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Polls until the listening thread reports that it runs, for 10 seconds at most.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalServer::~LocalServer() {
    // Must come first: ending the server joins the connection threads, and one held in /delay or
    // /stall would otherwise keep the destructor waiting for up to 20 seconds.
    release();
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

std::string LocalServer::url(const std::string& path) const {
    return std::string(mode_ == TLS ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

// Returns a copy, since handlers may append to the log as soon as the lock is gone.
std::vector<SeenRequest> LocalServer::seen() const {
    std::lock_guard<std::mutex> g(shared_->mutex);
    return shared_->seen;
}

SeenRequest LocalServer::lastSeen(const std::string& path) const {
    std::lock_guard<std::mutex> g(shared_->mutex);
    // Searches from the newest entry back. The path is compared without its query string, and a
    // path not seen gives an empty record whose header() is "" for any name.
    for (auto it = shared_->seen.rbegin(); it != shared_->seen.rend(); ++it)
        if (it->path == path) return *it;
    return SeenRequest();
}

size_t LocalServer::handled() const {
    std::lock_guard<std::mutex> g(shared_->mutex);
    return shared_->seen.size();
}

// n is a total since the server started, not a number of further requests; the result is false
// when the time runs out first.
bool LocalServer::waitHandled(size_t n, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    return shared_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return shared_->seen.size() >= n; });
}

size_t LocalServer::connectionsOpened() const {
    std::lock_guard<std::mutex> g(shared_->mutex);
    return shared_->opened;
}

size_t LocalServer::connectionsClosed() const {
    std::lock_guard<std::mutex> g(shared_->mutex);
    return shared_->closed;
}

// A connection counts as closed only when its task ends, which with keep-alive can be well after
// its last answer.
bool LocalServer::waitConnectionsClosed(size_t n, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    return shared_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return shared_->closed >= n; });
}

void LocalServer::release() {
    std::lock_guard<std::mutex> g(shared_->mutex);
    shared_->released = true;
    shared_->changed.notify_all();
}

void LocalServer::installHandlers() {
    httplib::Server& s = *server_;
    auto shared = shared_;
    // Captures shared by value, so the copies registered for the four methods write to the same
    // log.
    const auto echo = [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        res.set_content(req.method + " " + req.body, "text/plain");
    };
    s.Get("/echo", echo).Post("/echo", echo).Put("/echo", echo).Delete("/echo", echo);
    s.Get(R"(/status/(\d+))", [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        // The pattern admits digits only, so stoi gets a number: /status/404 answers 404 with the
        // body "status 404".
        res.status = std::stoi(req.matches[1]);
        res.set_content("status " + std::string(req.matches[1]), "text/plain");
    });
    s.Get(R"(/bytes/(\d+))", [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        res.set_content(pattern(std::stoul(req.matches[1])), "application/octet-stream");
    });
    // The head comes only after release().
    s.Get("/delay", [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        // The bound lets the handler finish even if no test calls release().
        shared->holdBack(20000);
        res.set_content("late", "text/plain");
    });
    // Five chunks of 100 bytes, 20 ms apart.
    s.Get("/slow", [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        // httplib calls the provider once per chunk, so the count has to live outside a single
        // call; the shared_ptr also keeps it common to copies of the lambda.
        auto sent = std::make_shared<int>(0);
        res.set_chunked_content_provider("text/plain", [sent](size_t, httplib::DataSink& sink) {
            // The sixth call ends the body, after 100 each of '0' to '4'. Only the four chunks
            // after the first are preceded by a pause, so the body takes at least 80 ms.
            if (*sent == 5) {
                sink.done();
                return true;
            }
            if (*sent > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::string chunk(100, static_cast<char>('0' + *sent));
            ++*sent;
            return sink.write(chunk.data(), chunk.size());
        });
    });
    // 10 of 100 declared bytes, then the body stalls until release(), then the
    // connection ends.
    s.Get("/stall", [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        res.set_content_provider(100, "text/plain", [shared](size_t offset, size_t, httplib::DataSink& sink) {
            // The first call has offset 0 and writes 10 bytes; the next has offset 10, waits, and
            // returns false, which makes httplib give up the answer and close the connection 90
            // bytes short.
            if (offset == 0) return sink.write("0123456789", 10);
            shared->holdBack(20000);
            return false;
        });
    });
    // 10 of 100 declared bytes, then the connection ends (a reset in RESET_ON_CLOSE mode).
    s.Get("/short", [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        res.set_content_provider(100, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
            // At offset 10 the provider fails at once, so the client sees the connection end
            // inside the declared body.
            if (offset == 0) return sink.write("0123456789", 10);
            return false;
        });
    });
    // The Content-Length field as given in the query ("?v=..."), over a 12-byte body.
    s.Get("/length", [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        res.set_header("Content-Length", req.get_param_value("v"));
        res.body = "twelve bytes";
        res.set_header("Content-Type", "text/plain");
    });
    s.Get("/headers", [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        // set_header adds a field and does not replace one, so both spellings are sent.
        res.set_header("X-Multi", "one");
        res.set_header("x-multi", "two");
        res.set_header("X-Spelled-As-Sent", "yes");
        res.set_content("h", "text/plain");
    });
    s.Get("/redirect", [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        res.set_redirect("/echo", 302);
        // Differs from what /echo answers, so a test can tell whether the redirection was
        // followed.
        res.set_content("redirect body", "text/plain");
    });
    // "/redirect-to?to=URL&status=N": a redirection to any place, for GET and POST.
    auto redirectTo = [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        const int status = req.has_param("status") ? std::stoi(req.get_param_value("status")) : 302;
        res.set_redirect(req.get_param_value("to"), status);
    };
    s.Get("/redirect-to", redirectTo).Post("/redirect-to", redirectTo);
    s.Get("/loop", [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        // Points back to itself, so it is the client's redirect limit that ends the chain.
        res.set_redirect("/loop", 302);
    });
    s.Get("/cookies/set", [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        // One Set-Cookie field per cookie. They vary one thing at a time: no expiry, a Max-Age,
        // Secure, a deeper path, and a Domain that is an IP address.
        res.set_header("Set-Cookie", "session=s1; Path=/cookies");
        res.set_header("Set-Cookie", "expiring=e1; Max-Age=3600; Path=/cookies");
        res.set_header("Set-Cookie", "secure=x1; Secure; Path=/cookies");
        res.set_header("Set-Cookie", "deep=d1; Path=/cookies/deep");
        res.set_header("Set-Cookie", "dom=m1; Domain=127.0.0.1; Path=/cookies");
        res.set_content("set", "text/plain");
    });
    const auto cookieEcho = [shared](const httplib::Request& req, httplib::Response& res) {
        shared->record(req);
        // Gives the first Cookie field only, and an empty body when there is none; headerCount on
        // the recorded request shows whether there were more.
        res.set_content(req.get_header_value("Cookie"), "text/plain");
    };
    // The first two paths lie under the Path of stored cookies, while /plain/cookie lies outside
    // them all and so shows only what the request set itself.
    s.Get("/cookies/echo", cookieEcho).Get("/cookies/deep/echo", cookieEcho).Get("/plain/cookie", cookieEcho);
}

}  // namespace nettest
