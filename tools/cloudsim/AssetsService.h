// cloudsim's downloadable assets: the metadata endpoints (GET version 1 with
// "name" parameters, POST version 2 with a "names" list) answered from the state
// file's "assets" section, and a CDN that serves each asset's bytes under
// "/cdn/<name>" with HEAD, byte ranges (206) and scripted byte-level faults.
//
// The section maps a name to {"file": path} or {"content": text}; optional
// members: "hash" (announced instead of the content's MD5), "acceptRanges"
// (false: "Accept-Ranges: none"). Files are read at each request.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace cloudsim {

class Server;
struct Exchange;

class AssetsService {
public:
    // Misbehaviour of the CDN for one file, for its next `count` GETs (-1: all).
    struct CdnFault {
        enum Kind {
            CLOSE_AFTER,   // send `bytes` bytes of the body, then close the connection
            IGNORE_RANGE,  // answer a Range request with the whole file and 200
            STATUS_ON_RANGE,  // answer a Range request with `status` (416, 500, ...)
            CORRUPT,       // flip every byte of the body (same length)
            SLOW,          // pieces of `bytes` bytes, `ms` apart
        };
        Kind kind = CLOSE_AFTER;
        int count = 1;
        size_t bytes = 0;
        int status = 416;
        int ms = 0;
    };

    explicit AssetsService(Server& server);

    // Adds (or replaces) an asset in the state file with its content inline and
    // returns its CDN URL. hash "" announces the content's MD5.
    std::string addAsset(const std::string& name, const std::string& content, const std::string& hash = "",
                         bool acceptRanges = true);
    // Publishes bytes on the CDN only (no metadata): for content-cache downloads.
    std::string putFile(const std::string& name, const std::string& content);
    void addCdnFault(const std::string& name, const CdnFault& fault);
    // The value of the CDN's "Accept-Ranges" line for name (without one the HTTP
    // server sends "bytes" itself); the CDN serves ranges whatever it announces.
    void setAcceptRanges(const std::string& name, const std::string& value);
    std::string cdnUrl(const std::string& name) const;
    // "/cdn/" + name
    static std::string cdnPath(const std::string& name);

private:
    void metadata(Exchange& x, bool post);
    void cdn(Exchange& x, const std::string& name);
    // Content and flags of a name from the section or the published files; false when unknown.
    bool lookup(const std::string& name, std::string& content, std::string& hash, bool& acceptRanges) const;
    bool takeFault(const std::string& name, bool ranged, CdnFault& out);
    void publish(const std::string& name);

    Server& server_;
    mutable std::mutex lock_;
    std::map<std::string, std::string> files_;  // putFile's content
    std::map<std::string, std::vector<CdnFault>> faults_;
    std::map<std::string, std::string> acceptRanges_;
};

}  // namespace cloudsim
