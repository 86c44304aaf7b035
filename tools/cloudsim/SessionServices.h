// cloudsim's session-scoped endpoints: the remote configuration (from the state
// file's "configuration" section), the signed server time, the server log
// uploads and the push registrations. Each wants the two identity header lines
// and answers 401 to a token the identity service did not hand out.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <util/JSON.h>

namespace cloudsim {

class Server;
struct Exchange;

class SessionServices {
public:
    explicit SessionServices(Server& server);

    // The time the next time answers carry (seconds since 1970); the real clock while 0.
    void setTime(unsigned long long seconds);
    // The signature the client must accept for a time (OpenSSL, independent of the client).
    static std::string timeSignature(const std::string& secret, unsigned long long time);
    // HMAC-SHA256 of message keyed by the secret padded to 32 characters, in
    // URL-safe Base64 without "=".
    static std::string sign(const std::string& secret, const std::string& message);

    // Bodies of the log uploads received, in order.
    std::vector<std::string> logBatches() const;
    // Push registrations as {"messageToken", "type"} objects, and unregister calls seen.
    util::JSON pushDevices() const;
    size_t unregisterCount() const;

    // The check of every service that needs a logged-in player: false (with the
    // 401 answer set) unless an access token with its segment line, or a
    // refreshed session's token without one, is known.
    bool authorised(Exchange& x) const;

private:
    void configuration(Exchange& x);
    void time(Exchange& x);
    void logs(Exchange& x);
    void registerDevice(Exchange& x);
    void unregisterDevice(Exchange& x);

    Server& server_;
    mutable std::mutex lock_;  // guards the members below
    unsigned long long time_ = 0;
    std::vector<std::string> batches_;
    util::JSON devices_{util::JSON::Type::Array};
    size_t unregistered_ = 0;
};

}  // namespace cloudsim
