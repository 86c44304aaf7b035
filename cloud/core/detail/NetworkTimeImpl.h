// The network time's service and its answer check.
#pragma once

#include <memory>
#include <string>

#include <core/AsyncServiceBase.h>
#include <core/NetworkTime.h>

namespace qvs {

namespace detail {

struct NetworkTimeResult {
    bool ok = false;
    unsigned long long time = 0;  // when ok
    int code = 0;                 // when not ok: 400 or 500
    std::string message;
};

// The client secret right-padded with the shared filler to 32 characters.
std::string networkTimeSigningKey(const std::string& clientSecret);
// Checks an answer (status and body) against the signing key. Never throws.
NetworkTimeResult checkNetworkTimeAnswer(int status, const std::string& body, const std::string& signingKey);

}  // namespace detail

class NetworkTime::Impl : public core::AsyncServiceBase {
public:
    explicit Impl(const std::shared_ptr<IdentitySessionBase>& identity);
    ~Impl() override;
    void sync(const NetworkTime::OnTime& onTime, const NetworkTime::OnError& onError);

private:
    std::shared_ptr<IdentitySessionBase> identity_;
    std::string signingKey_;  // a secret: never logged
};

}  // namespace qvs
