// The codes of the ad views' error reports and their names.
#pragma once

namespace qvs {
namespace ads {

enum ErrorCode {
    INTERNAL_ERROR = -1,
    INVALID_CONFIG = -2,
    NO_FILL = -3,
    EXPIRED = -4,
    WATCHDOG = -5,
    LOADING_FAILED = -6,
    NO_SUCH_SDK = -7,
    PARSE_ERROR = -8,
    SHOW_FAILED = -9,
    VAST_LOAD_FAILED = -10,
};

// "internal error" ... "vast load failed"; "unknown" for any other code.
const char* errorToString(int code);

}  // namespace ads
}  // namespace qvs
