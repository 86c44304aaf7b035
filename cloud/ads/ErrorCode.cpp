/*
 * Names the error codes by position, so the table must keep the order of the enum.
 */
#include <ads/ErrorCode.h>

namespace qvs {
namespace ads {

const char* errorToString(int code) {
    static const char* const names[] = {"internal error", "invalid config", "no fill",     "expired",
                                        "watchdog",       "loading failed", "no such sdk", "parse error",
                                        "show failed",    "vast load failed"};
    // Code -3 gives index 2, "no fill"; 0 and -11 are outside the range.
    return code <= -1 && code >= -10 ? names[-code - 1] : "unknown";
}

}  // namespace ads
}  // namespace qvs
