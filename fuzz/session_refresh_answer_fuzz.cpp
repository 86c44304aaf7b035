// Fuzz target for a session's reading of refresh and access-token-source
// answers: the token answer and the debug-logging flag. Every input is read or
// refused with a reason; nothing throws, and a read answer reads the same twice.
#include <session/detail/SessionImpl.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string token, error;
    int32_t seconds = 0;
    if (qvs::detail::parseTokenAnswer(body, token, seconds, error)) {
        std::string again, error2;
        int32_t seconds2 = 0;
        if (!qvs::detail::parseTokenAnswer(body, again, seconds2, error2) || again != token || seconds2 != seconds)
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    qvs::detail::asksForDebugLogging(body);
    return 0;
}
