/*
 * Supplies both directions of traffic between native code and an ad page as fixed text. The format
 * strings become scripts or JSON once their arguments are filled in, and the state text fits the
 * slot of the change event. The bindings script works the other way round: its functions turn
 * calls made by the page into "js-call:" navigations.
 */
#include <webads/detail/Scripts.h>

namespace qvs {
namespace ads {
namespace detail {

const char* const JS_CALL_PREFIX = "js-call:";
// The zero timeout queues the function, so the script in the slot runs only after the current
// script has returned.
const char* const ASYNC_WRAPPER = "function ZarventAsyncExec() {%s}; setTimeout(ZarventAsyncExec, 0);";
const char* const VISIBILITY_CHANGED =
    "if (typeof Wexel.Platform.WebView.onVisibilityChanged === 'function')"
    "{Wexel.Platform.WebView.onVisibilityChanged(%s);}";
// The slot takes an object literal without quotes around it: state "expanded" gives
// fireChangeEvent({"state":"expanded"}).
const char* const MRAID_CHANGE_EVENT = "window.mraidbridge.fireChangeEvent(%s);";
const char* const MRAID_READY_EVENT = "window.mraidbridge.fireReadyEvent();";
const char* const MRAID_STATE_CHANGE = "{\"state\":\"%s\"}";
const char* const MRAID_POSITION_CHANGE = "{\"currentPosition\":{\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d}}";
const char* const MRAID_READY_DATA =
    "{\"screenSize\":{\"width\":%d,\"height\":%d},\"maxSize\":{\"width\":%d,\"height\":%d},"
    "\"support\":{\"inlineVideo\":true},\"placementType\":\"%s\"}";
const char* const VIDEO_PLAYER_PROPERTIES =
    "{\"userClosable\": true, \"linkDisabled\": %s, \"rewardable\": true}";

// The typeof guards keep objects the page already has, so a second run only reassigns the
// functions of Wexel.Zarvent.Ads. The frame must be in the document for its src to start a
// navigation, and it is removed at once so that calls leave no elements behind.
// trackImpression("X") navigates to js-call:track?type=impression&id=X.
const char* const BINDINGS_SCRIPT = R"JS((function() {
if (typeof window.Wexel === 'undefined') { window.Wexel = {}; }
var Wexel = window.Wexel;
if (typeof Wexel.Platform === 'undefined') { Wexel.Platform = {}; }
if (typeof Wexel.Platform.WebView === 'undefined') { Wexel.Platform.WebView = {}; }
if (typeof Wexel.Zarvent === 'undefined') { Wexel.Zarvent = {}; }
if (typeof Wexel.Zarvent.Ads === 'undefined') { Wexel.Zarvent.Ads = {}; }
if (typeof window.callNativeFunction === 'undefined') {
  window.callNativeFunction = function(message) {
    var frame = document.createElement("IFRAME");
    frame.setAttribute("src", "js-call:" + message);
    document.documentElement.appendChild(frame);
    frame.parentNode.removeChild(frame);
    frame = null;
  };
}
var ads = Wexel.Zarvent.Ads;
ads.trackImpression = function(adId) { callNativeFunction("track?type=impression&id=" + adId); };
ads.trackClick = function(linkId) { callNativeFunction("track?type=click&id=" + linkId); };
ads.openAppStore = function(storeId) { callNativeFunction("openAppStore?id=" + storeId); };
ads.playVideo = function(videoUrl, videoId, link, linkId) {
  callNativeFunction("playVideo?url=" + videoUrl + "&id=" + videoId + "&link=" + link + "&linkId=" + linkId);
};
ads.trackCustom = function(customId) { callNativeFunction("track?type=custom&id=" + customId); };
ads.close = function() { callNativeFunction("close"); };
})();
)JS";

}  // namespace detail
}  // namespace ads
}  // namespace qvs
