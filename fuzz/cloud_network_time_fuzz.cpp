// Fuzz target for the network time's answer check: the first two bytes pick the
// status, the rest is the body. Every input is accepted with a time, refused with
// 400 "Signature didn't match", or refused with 500 and a message; never a throw.
#include <core/detail/NetworkTimeImpl.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int status = 100 + (data[0] | (data[1] << 8)) % 500;
    const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string key = qvs::detail::networkTimeSigningKey("fuzz-secret");
    const qvs::detail::NetworkTimeResult r = qvs::detail::checkNetworkTimeAnswer(status, body, key);
    if (r.ok) {
        if (status != 200 || r.code != 0) std::abort();
    } else if (r.code == 400) {
        if (status != 200 || r.message != "Signature didn't match") std::abort();
    } else if (r.code != 500 || r.message.empty()) {
        std::abort();
    }
    return 0;
}
