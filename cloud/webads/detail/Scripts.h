// The texts the native side sends into an ad page: the two injected libraries
// and the format texts of its calls (printf style, "%s" for the argument).
#pragma once

namespace qvs {
namespace ads {
namespace detail {

// Defines the "wexel" bindings object tree and callNativeFunction.
extern const char* const BINDINGS_SCRIPT;
// The MRAID 2.0 library: window.mraidbridge and window.mraid.
extern const char* const MRAID_LIBRARY;

extern const char* const JS_CALL_PREFIX;          // "js-call:"
extern const char* const ASYNC_WRAPPER;           // %s: the script
extern const char* const VISIBILITY_CHANGED;      // %s: "true" or "false"
extern const char* const MRAID_CHANGE_EVENT;      // %s: a JSON object text
extern const char* const MRAID_READY_EVENT;
extern const char* const MRAID_STATE_CHANGE;      // %s: the state's name
extern const char* const MRAID_POSITION_CHANGE;   // x, y, width, height
extern const char* const MRAID_READY_DATA;        // screen w, h, max w, h, placement type
extern const char* const VIDEO_PLAYER_PROPERTIES;  // %s: "true" when there is no link

}  // namespace detail
}  // namespace ads
}  // namespace qvs
