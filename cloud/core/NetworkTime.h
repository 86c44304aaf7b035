// The server's current time, accepted only when its HMAC-SHA256 signature checks
// out against the application's client secret. Results reach the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <core/IdentitySessionBase.h>

namespace qvs {

class NetworkTime {
public:
    using OnTime = std::function<void(unsigned long long seconds)>;
    using OnError = std::function<void(int code, const std::string& message)>;

    explicit NetworkTime(const std::shared_ptr<IdentitySessionBase>& identity);
    virtual ~NetworkTime();
    NetworkTime(const NetworkTime&) = delete;
    NetworkTime& operator=(const NetworkTime&) = delete;

    // onTime with the verified seconds since 1970, or onError: 400 for a wrong
    // signature, 500 for a refused answer, -1 for a transport failure. An empty
    // callback silences its road.
    void sync(const OnTime& onTime, const OnError& onError);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvs
