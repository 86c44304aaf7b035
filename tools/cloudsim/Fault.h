// Scripted misbehaviour of one endpoint, for the next N requests or all of them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace util {
class JSON;
}

namespace cloudsim {

struct Fault {
    enum Kind {
        DELAY,            // answer normally after ms
        STALL,            // hold the answer back (until the server stops, at most 60 s)
        REPLY,            // answer status with body
        MALFORMED,        // answer 200 with a body that is not JSON
        CLOSE_AFTER,      // announce the whole body, send its first bytes, then close
        RESET,            // close the connection without an answer
        EXPIRED_TOKEN,    // 401: the presented access token counts as expired
        REVOKED_REFRESH,  // 401: the presented refresh token was revoked
    };

    std::string path;  // the endpoint's path, e.g. "/identity/2.0/access"
    Kind kind = REPLY;
    int count = -1;    // requests it applies to; -1: all
    int ms = 0;        // DELAY
    int status = 500;  // REPLY
    std::string body;  // REPLY
    size_t bytes = 0;  // CLOSE_AFTER

    // {"path": ..., "kind": "delay"|"stall"|"status"|"malformed"|"close_after"|
    //  "reset"|"expired_token"|"revoked_refresh", "count", "ms", "status", "body", "bytes"}
    // Throws lang::Exception for an unknown kind, util::JSON exceptions for bad types.
    static Fault fromJSON(const util::JSON& json);
    // A list {"faults": [...]} or one fault object.
    static std::vector<Fault> listFromText(const std::string& text);
};

}  // namespace cloudsim
