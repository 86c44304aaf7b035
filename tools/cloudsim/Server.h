// The local cloud: an HTTP server on 127.0.0.1 (a free port unless one is given)
// with one router that each service fills, one fault injector, one request
// journal and one state file. Handlers run on the server's worker threads.
// The journal keeps requests as received (secrets included) in this process's
// memory only; what leaves the process (GET /_cloudsim/journal) is masked.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <cloudsim/Fault.h>
#include <util/JSON.h>

namespace cloudsim {

struct Exchange {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;    // decoded, in order
    std::vector<std::pair<std::string, std::string>> headers;  // as received
    // A form-encoded body's pairs, decoded, in order (empty for other bodies).
    std::vector<std::pair<std::string, std::string>> form;
    std::string body;
    // The answer.
    int status = 200;
    std::string responseBody;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> responseHeaders;  // beyond the content type
    // A streamed answer (the CDN): the body leaves in pieces of streamChunk bytes,
    // streamDelayMs apart, without a length and untouched by the server's own Range
    // handling; the connection closes once streamCloseAfter bytes are out.
    bool stream = false;
    size_t streamChunk = 16384;
    int streamDelayMs = 0;
    size_t streamCloseAfter = static_cast<size_t>(-1);

    // The value of a header (any letter case); "" when absent.
    std::string header(const std::string& name) const;
};

using Handler = std::function<void(Exchange&)>;

class CommerceService;
class IdentityService;
class AccountService;
class SessionServices;
class SessionRefreshService;
class AssetsService;
class PrivacyService;
class AdsService;
class VideoAdsService;

class Server {
public:
    struct Options {
        int port = 0;               // 0: a free port
        std::string secret;         // the client secret the signatures are checked with
        std::string stateFile;      // "" keeps the state in memory only
        double stallLimitSeconds = 60;
        int threads = 0;            // worker threads, one per open connection; 0: the library's default
    };

    explicit Server(const Options& options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>"
    std::string url() const;
    // Ends stalls, stops listening and joins the server thread. Idempotent.
    void stop();

    void route(const std::string& method, const std::string& path, Handler handler);

    void addFault(const Fault& fault);
    void clearFaults();
    // A gate for tests: requests to path (journaled, then) wait until it is
    // released or the server stops.
    void hold(const std::string& path);
    void release(const std::string& path);

    std::vector<Exchange> journal() const;
    void clearJournal();
    // Requests seen for a path.
    size_t count(const std::string& path) const;

    // A service's section of the state file ({} when none); set saves the file.
    util::JSON section(const std::string& name) const;
    void setSection(const std::string& name, const util::JSON& value);

    IdentityService& identity();
    AccountService& accounts();
    SessionServices& sessions();
    CommerceService& commerce();
    SessionRefreshService& refresh();
    AssetsService& assets();
    PrivacyService& privacy();
    AdsService& ads();
    VideoAdsService& videoAds();
    const Options& options() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim
