// The server frame: dispatch through the journal and the fault injector to the
// routed handlers, the control endpoints, and the state file.
#include <cloudsim/AccountService.h>
#include <cloudsim/AdsService.h>
#include <cloudsim/AssetsService.h>
#include <cloudsim/PrivacyService.h>
#include <cloudsim/VideoAdsService.h>
#include <cloudsim/CommerceService.h>
#include <cloudsim/IdentityService.h>
#include <cloudsim/SessionRefreshService.h>
#include <cloudsim/SessionServices.h>
#include <cloudsim/Server.h>

#include <core/LogMask.h>
#include <lang/Exception.h>
#include <lang/Strings.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <strings.h>
#include <thread>

namespace cloudsim {

// Header names compare without regard to case and the first match wins. A missing header and an
// empty one both come back as "".
std::string Exchange::header(const std::string& name) const {
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return h.second;
    return "";
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lenient where a strict decoder would fail: a broken escape is kept as it stands, so "a%2Fb+c%zz"
// becomes "a/b c%zz".
std::string decodeComponent(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const int hi = text[i] == '%' && i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int lo = hi >= 0 ? hexDigit(text[i + 2]) : -1;
        if (text[i] == '%' && hi >= 0 && lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// "k=v&k2=v2" into its pairs in order; a pair without "=" has an empty value.
std::vector<std::pair<std::string, std::string>> decodeForm(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string piece = body.substr(start, end - start);
        const size_t eq = piece.find('=');
        // Empty pieces are dropped: "a=1&&b" gives ("a", "1") and ("b", "").
        if (!piece.empty())
            pairs.emplace_back(decodeComponent(piece.substr(0, eq)),
                               eq == std::string::npos ? std::string() : decodeComponent(piece.substr(eq + 1)));
        start = end + 1;
    }
    return pairs;
}

}  // namespace

// The state shared by the worker threads, the services and the test's own calls. The lock is not
// recursive and is held for short steps only; it must be free while a handler runs, because
// handlers come back through section() and setSection(), which take it.
struct Server::Impl {
    Options options;
    httplib::Server http;
    std::thread thread;
    int port = 0;

    mutable std::mutex lock;  // guards everything below
    // One condition for two kinds of waiters: requests at the gate and requests in a timed delay.
    // Each rechecks its own condition, so a wake-up meant for another does no harm.
    std::condition_variable wake;
    bool stopping = false;
    std::map<std::pair<std::string, std::string>, Handler> routes;  // (method, path)
    std::vector<Fault> faults;
    std::set<std::string> held;  // paths whose requests wait at the gate
    std::vector<Exchange> journal;
    util::JSON state{util::JSON::Type::Object};

    std::unique_ptr<IdentityService> identity;
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<SessionServices> sessions;
    std::unique_ptr<CommerceService> commerce;
    std::unique_ptr<SessionRefreshService> refresh;
    std::unique_ptr<AssetsService> assets;
    std::unique_ptr<PrivacyService> privacy;
    std::unique_ptr<AdsService> ads;
    std::unique_ptr<VideoAdsService> videoAds;

    // Runs in the constructor before any thread exists, hence without the lock. A missing file
    // means an empty start, while an unusable one throws out of the constructor instead of being
    // overwritten later.
    void loadState() {
        if (options.stateFile.empty()) return;
        std::ifstream in(options.stateFile, std::ios::binary);
        if (!in) return;
        std::stringstream text;
        text << in.rdbuf();
        util::JSON loaded = util::JSON::parse(text.str());
        loaded.checkType(util::JSON::Type::Object);
        state = loaded;
    }

    // Caller holds lock. Temporary file, then rename: a crash leaves the old file.
    void saveState() {
        // Without a state file the sections live in memory only.
        if (options.stateFile.empty()) return;
        const std::string temp = options.stateFile + ".tmp";
        {
            // The inner block closes the stream before the rename, so the complete file is what
            // gets moved into place.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << state.toString(true);
            // Pushes the buffered bytes out so that the test below sees a failed write, such as on
            // a full disk, before the old file is replaced.
            out.flush();
            if (!out) throw lang::Exception(lang::Format("cloudsim: cannot write {0}", temp));
        }
        if (std::rename(temp.c_str(), options.stateFile.c_str()) != 0)
            throw lang::Exception(lang::Format("cloudsim: cannot replace {0}", options.stateFile));
    }

    // The fault for path that applies to this request, counted off; false when none.
    bool takeFault(const std::string& path, Fault& out) {
        std::lock_guard<std::mutex> g(lock);
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (it->path != path) continue;
            // Copied before counting, since erasing destroys the entry. With count 2 the first
            // request leaves 1 and the second removes the fault; a count that is not positive is
            // never counted down, so the fault stays until cleared.
            out = *it;
            if (it->count > 0 && --it->count == 0) faults.erase(it);
            return true;
        }
        return false;
    }

    // Waits up to seconds or until the server stops; true when it stops.
    bool waitStopping(double seconds) {
        std::unique_lock<std::mutex> g(lock);
        // Returns at once when the server is already stopping. The predicate also sends the thread
        // back to waiting when release() wakes it for another request's sake.
        return wake.wait_for(g, std::chrono::duration<double>(seconds), [this] { return stopping; });
    }

    void handleControl(Exchange& x) {
        if (x.path == "/_cloudsim/journal" && x.method == "GET") {
            util::JSON list(util::JSON::Type::Array);
            std::lock_guard<std::mutex> g(lock);
            for (const Exchange& e : journal) {
                util::JSON entry;
                entry["method"] = e.method;
                entry["path"] = e.path;
                // The journal served over HTTP has its secrets masked, in bodies and header lines
                // alike; Server::journal() returns the recorded text unmasked.
                entry["body"] = qvs::maskSecrets(e.body);
                util::JSON headers(util::JSON::Type::Array);
                for (const auto& h : e.headers) headers.asArray().push_back(qvs::maskSecrets(h.first + ": " + h.second));
                entry["headers"] = headers;
                list.asArray().push_back(entry);
            }
            x.responseBody = list.toString();
        } else if (x.path == "/_cloudsim/faults" && x.method == "POST") {
            try {
                // The whole list is parsed before the lock is taken and anything is added, so one
                // bad entry means that none of the list takes effect.
                std::vector<Fault> added = Fault::listFromText(x.body);
                std::lock_guard<std::mutex> g(lock);
                faults.insert(faults.end(), added.begin(), added.end());
                x.status = 204;
            } catch (const std::exception& e) {
                x.status = 400;
                // The message can quote text from the request, as the unknown fault kind does, so
                // invalid bytes are replaced before it becomes a JSON string.
                x.responseBody = util::JSON(lang::replaceInvalidUTF8(e.what())).toString();
            }
        } else if (x.path == "/_cloudsim/faults" && x.method == "DELETE") {
            std::lock_guard<std::mutex> g(lock);
            faults.clear();
            x.status = 204;
        } else {
            x.status = 404;
        }
    }

    // ".../apps/<id>/..." with the application id as "{app}", for application-scoped routes.
    static std::string appPattern(const std::string& path) {
        // "/erasure/1/apps/77/player/cancel" becomes "/erasure/1/apps/{app}/player/cancel". A path
        // that ends with the id, such as "/x/apps/77", comes back unchanged.
        const size_t at = path.find("/apps/");
        if (at == std::string::npos) return path;
        const size_t start = at + 6, end = path.find('/', start);
        if (end == std::string::npos) return path;
        return path.substr(0, start) + "{app}" + path.substr(end);
    }

    void route(Exchange& x) {
        Handler handler;
        {
            std::lock_guard<std::mutex> g(lock);
            // The HTTP library sends HEAD requests to its GET handlers, so they use the GET route
            // here too.
            const std::string method = x.method == "HEAD" ? "GET" : x.method;
            // The exact path is tried first, so a route registered for one particular application
            // id wins over the "{app}" route.
            auto it = routes.find({method, x.path});
            if (it == routes.end()) it = routes.find({method, appPattern(x.path)});
            // Copied so that it can be called after the lock is released; calling it under the
            // lock would deadlock as soon as it reads or stores a section.
            if (it != routes.end()) handler = it->second;
        }
        if (!handler) {
            x.status = 404;
            x.responseBody = "{\"error\":\"no such endpoint\"}";
            return;
        }
        // A throwing handler turns into a 500 with the message, which also covers a state file
        // that could not be saved. Headers the handler had already set stay in the answer.
        try {
            handler(x);
        } catch (const std::exception& e) {
            x.status = 500;
            x.responseBody = util::JSON(lang::replaceInvalidUTF8(e.what())).toString();
        }
    }

    // Runs on the library's worker threads, one call per request. Ordinary requests pass the
    // journal, the gate, the fault check and the route in that order; control requests leave
    // before all of these.
    void dispatch(const httplib::Request& req, httplib::Response& res) {
        Exchange x;
        x.method = req.method;
        x.path = req.path;
        x.body = req.body;
        for (const auto& q : req.params) x.query.emplace_back(q.first, q.second);
        for (const auto& h : req.headers) x.headers.emplace_back(h.first, h.second);
        // Searched rather than compared, because the header may carry a parameter such as a
        // charset after the type.
        if (x.header("Content-Type").find("application/x-www-form-urlencoded") != std::string::npos)
            x.form = decodeForm(x.body);
        // Control requests are neither journalled nor held nor hit by faults, so a test can still
        // steer the server while its endpoints misbehave.
        if (x.path.rfind("/_cloudsim/", 0) == 0) {
            handleControl(x);
            answer(x, res);
            return;
        }
        {
            std::unique_lock<std::mutex> g(lock);
            // Recorded before the wait, so a test can hold a path, watch count() rise and only
            // then release it. The entry is a copy made before the request is handled and
            // therefore never shows the answer.
            journal.push_back(x);
            wake.wait(g, [&] { return stopping || !held.count(x.path); });
        }
        Fault fault;
        // Taken after the gate, so a fault added while the request was held still applies to it.
        if (!takeFault(x.path, fault)) {
            route(x);
            answer(x, res);
            return;
        }
        switch (fault.kind) {
        case Fault::DELAY:
            // The division by 1000.0 keeps fractions: 1500 ms waits 1.5 s. When the server stops
            // during the delay, the handler is not run and the request changes no state.
            if (waitStopping(fault.ms / 1000.0)) return;
            route(x);
            break;
        case Fault::STALL:
            // The result is ignored because both endings, the limit and the stop, lead to the same
            // 503.
            waitStopping(options.stallLimitSeconds);
            x.status = 503;
            break;
        case Fault::REPLY:
            x.status = fault.status;
            x.responseBody = fault.body;
            break;
        case Fault::MALFORMED:
            x.status = 200;
            x.responseBody = "{\"accessToken\": \"cut";
            break;
        case Fault::CLOSE_AFTER:
        case Fault::RESET: {
            // The handler does run, so its effects stay: a login cut off here has still issued and
            // stored its tokens. This is how a client's handling of a lost answer can be tried.
            route(x);
            // An answer without a body (204) gets one, so there is something to cut.
            if (x.responseBody.empty()) x.status = 200;
            const std::string full = x.responseBody.empty() ? std::string(64, ' ') : x.responseBody;
            // At most one byte less than the body, so something is always missing: with 100 bytes,
            // a fault of 10 keeps 10 and a fault of 500 keeps 99. The filler above makes the body
            // non-empty, so the subtraction can not wrap around.
            const size_t keep = fault.kind == Fault::RESET ? 0 : std::min(fault.bytes, full.size() - 1);
            res.status = x.status;
            for (const auto& h : x.responseHeaders) res.set_header(h.first, h.second);
            // The full size is announced although fewer bytes follow. The provider runs after
            // dispatch has returned, so it captures its own copies of the body and the limit.
            res.set_content_provider(full.size(), x.contentType,
                                     [full, keep](size_t offset, size_t, httplib::DataSink& sink) {
                                         // With keep 10 the first call sends 10 bytes and the
                                         // next, at offset 10, ends the connection. With keep 0
                                         // the first call already does.
                                         if (offset >= keep) return false;  // closes the connection
                                         sink.write(full.data() + offset, keep - offset);
                                         return true;
                                     });
            return;
        }
        // Both 401 kinds skip the handler and leave the stored tokens alone, so once the fault is
        // used up the same token is accepted as before.
        case Fault::EXPIRED_TOKEN:
            x.status = 401;
            x.responseBody = "{\"error\":\"access token expired\"}";
            break;
        case Fault::REVOKED_REFRESH:
            x.status = 401;
            x.responseBody = "{\"error\":\"refresh token revoked\"}";
            break;
        }
        answer(x, res);
    }

    void answer(const Exchange& x, httplib::Response& res) {
        res.status = x.status;
        for (const auto& h : x.responseHeaders) res.set_header(h.first, h.second);
        if (x.stream) {
            const std::string body = x.responseBody;
            // A close limit inside the body cuts it, one at or past its end does not. For 10 bytes
            // with limit 4 and chunks of 3, the calls send 3 bytes, then 1, and the third drops
            // the connection.
            const size_t end = std::min(body.size(), x.streamCloseAfter);
            const bool cut = end < body.size();
            // At least one byte per call; a chunk size of 0 would never advance the offset and the
            // answer would never end.
            const size_t chunk = std::max<size_t>(1, x.streamChunk);
            const int delayMs = x.streamDelayMs;
            res.set_chunked_content_provider(x.contentType, [this, body, end, cut, chunk, delayMs](
                                                                 size_t offset, httplib::DataSink& sink) {
                if (offset >= end) {
                    if (cut) return false;  // closes the connection mid-body
                    sink.done();
                    return true;
                }
                // The pause comes before each chunk, the first included, and a stopping server
                // breaks the stream off instead of waiting it out.
                if (delayMs > 0 && waitStopping(delayMs / 1000.0)) return false;
                sink.write(body.data() + offset, std::min(chunk, end - offset));
                return true;
            });
            return;
        }
        // An empty body sets no content and no content type, as a 204 needs.
        if (!x.responseBody.empty()) res.set_content(x.responseBody, x.contentType.c_str());
    }
};

// The order is fixed: options and stored state first, since the services reach both through this
// server, then the services with their routes, and last the socket and its thread. No request can
// therefore meet a half-built server.
Server::Server(const Options& options) : impl_(new Impl) {
    Impl& d = *impl_;
    d.options = options;
    d.loadState();
    d.identity.reset(new IdentityService(*this));
    d.accounts.reset(new AccountService(*this));
    d.sessions.reset(new SessionServices(*this));
    d.commerce.reset(new CommerceService(*this));
    d.refresh.reset(new SessionRefreshService(*this));
    d.assets.reset(new AssetsService(*this));
    d.privacy.reset(new PrivacyService(*this));
    d.ads.reset(new AdsService(*this));
    d.videoAds.reset(new VideoAdsService(*this));
    // A held, delayed or stalled request occupies its worker for the whole wait, so a small pool
    // can fill up and keep even control requests waiting.
    if (options.threads > 0) {
        const size_t threads = static_cast<size_t>(options.threads);
        d.http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    }
    // In seconds. An idle connection kept open for reuse holds a worker for no longer than this.
    d.http.set_keep_alive_timeout(1);
    // Headers and body leave in separate writes: without this, Nagle holds the body
    // back for the client's delayed acknowledgement on a reused connection.
    d.http.set_tcp_nodelay(true);
    d.http.set_read_timeout(5, 0);
    // d names the Impl that impl_ owns, not a local object, so the captured reference stays valid
    // after the constructor returns.
    auto dispatch = [&d](const httplib::Request& req, httplib::Response& res) { d.dispatch(req, res); };
    // The patterns match every path, so unknown ones also reach the journal and get the 404 from
    // route.
    d.http.Get(".*", dispatch);
    d.http.Post(".*", dispatch);
    d.http.Put(".*", dispatch);
    d.http.Delete(".*", dispatch);
    if (options.port > 0) {
        // Binding happens on the calling thread, so a port already in use throws from the
        // constructor and not inside the listening thread.
        if (!d.http.bind_to_port("127.0.0.1", options.port))
            throw lang::Exception(lang::Format("cloudsim: cannot listen on 127.0.0.1:{0}", options.port));
        d.port = options.port;
    } else {
        // The system picks a free port, which lets several servers run side by side; port() and
        // url() tell which one it was.
        d.port = d.http.bind_to_any_port("127.0.0.1");
        if (d.port <= 0) throw lang::Exception("cloudsim: cannot listen on 127.0.0.1");
    }
    d.thread = std::thread([&d] { d.http.listen_after_bind(); });
    // A stop() before the loop runs would be lost: wait until it listens.
    for (int i = 0; i < 5000 && !d.http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Server::~Server() { stop(); }

// The flag and the wake-up come before the join, because requests at the gate or in a delay would
// otherwise keep their workers busy. A second call finds the thread already joined and does
// nothing more, so the destructor may follow an explicit stop.
void Server::stop() {
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    impl_->http.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int Server::port() const { return impl_->port; }
std::string Server::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

// Registering the same method and path again replaces the earlier handler.
void Server::route(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->routes[{method, path}] = std::move(handler);
}

void Server::addFault(const Fault& fault) {
    std::lock_guard<std::mutex> g(impl_->lock);
    // Faults for one path apply in the order added: the first has to be used up before the next
    // takes its turn, so one with count -1 hides all behind it.
    impl_->faults.push_back(fault);
}

void Server::hold(const std::string& path) {
    std::lock_guard<std::mutex> g(impl_->lock);
    // A set, not a counter: holding a path twice still needs only one release. Requests already
    // past the gate are not affected.
    impl_->held.insert(path);
}

void Server::release(const std::string& path) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->held.erase(path);
    // Wakes all waiters; those for paths still held go back to waiting.
    impl_->wake.notify_all();
}

void Server::clearFaults() {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->faults.clear();
}

std::vector<Exchange> Server::journal() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->journal;
}

void Server::clearJournal() {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->journal.clear();
}

size_t Server::count(const std::string& path) const {
    std::lock_guard<std::mutex> g(impl_->lock);
    size_t n = 0;
    // Adds 1 for each entry with exactly this path, whatever its method, including requests still
    // waiting at the gate.
    for (const Exchange& e : impl_->journal) n += e.path == path;
    return n;
}

util::JSON Server::section(const std::string& name) const {
    std::lock_guard<std::mutex> g(impl_->lock);
    const util::JSON* s = impl_->state.tryGet(name);
    // A copy, so changes to it take effect only through setSection(). A caller that reads, changes
    // and writes back needs a lock of its own around both calls.
    return s ? *s : util::JSON(util::JSON::Type::Object);
}

void Server::setSection(const std::string& name, const util::JSON& value) {
    std::lock_guard<std::mutex> g(impl_->lock);
    // Memory changes before the file does: if saveState throws, the new value is still what
    // section() returns.
    impl_->state[name] = value;
    impl_->saveState();
}

// This and the accessors below return references to objects the server owns, valid only as long as
// the server itself.
IdentityService& Server::identity() { return *impl_->identity; }
AccountService& Server::accounts() { return *impl_->accounts; }
SessionServices& Server::sessions() { return *impl_->sessions; }
CommerceService& Server::commerce() { return *impl_->commerce; }
SessionRefreshService& Server::refresh() { return *impl_->refresh; }
AssetsService& Server::assets() { return *impl_->assets; }
PrivacyService& Server::privacy() { return *impl_->privacy; }
AdsService& Server::ads() { return *impl_->ads; }
VideoAdsService& Server::videoAds() { return *impl_->videoAds; }
const Server::Options& Server::options() const { return impl_->options; }

}  // namespace cloudsim
