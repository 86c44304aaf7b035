// The MRAID 2.0 library injected into pages of the "mraid" standard. The native
// side only calls mraidbridge.fireReadyEvent, fireChangeEvent and fireErrorEvent;
// everything else runs inside the page.
#include <webads/detail/Scripts.h>

namespace qvs {
namespace ads {
namespace detail {

// Keeps a page-side copy of the ad's state, so the getters answer without a native call. Commands
// travel out as the address of a short-lived IFRAME, for example js-call:open?url=..., and values
// come back through fireChangeEvent, which updates the copy before listeners run. Going from
// loading to default raises no stateChange; the page learns of it by the ready event. The first
// currentPosition also becomes the default position, and maxSize fills the expand size until the
// ad sets one. Listeners are keyed by their source text, so two functions with equal text count as
// one, and a throwing listener ends that broadcast.
const char* const MRAID_LIBRARY = R"JS((function() {
var bridge = window.mraidbridge = {};
var mraid = window.mraid = {};
var listeners = {};

var VERSION = "2.0";
var STATES = mraid.STATES = { LOADING: "loading", DEFAULT: "default", RESIZED: "resized",
  EXPANDED: "expanded", HIDDEN: "hidden" };
var EVENTS = mraid.EVENTS = { ERROR: "error", READY: "ready", VIEWABLECHANGE: "viewableChange",
  STATECHANGE: "stateChange", SIZECHANGE: "sizeChange" };
mraid.CLOSE_BUTTON_POSITION = { TOPLEFT: "top-left", TOPRIGHT: "top-right", CENTER: "center",
  BOTTOMLEFT: "bottom-left", BOTTOMRIGHT: "bottom-right", TOPCENTER: "top-center",
  BOTTOMCENTER: "bottom-center" };
mraid.VERSION = VERSION;

var state = STATES.LOADING;
var viewable = false;
var placementType = "unknown";
var expandProperties = { width: -1, height: -1, useCustomClose: false, isModal: true };
var adSetExpandSize = false;
var resizeProperties = { width: -1, height: -1, offsetX: -1, offsetY: -1,
  customClosePosition: "top-right", allowOffscreen: true };
var resizePropertiesSet = false;
var orientationProperties = { allowOrientationChange: false, forceOrientation: "none" };
var maxSize = { width: 0, height: 0 };
var screenSize = { width: -1, height: -1 };
var currentPosition = { x: 0, y: 0, width: 0, height: 0 };
var defaultPosition = {};
var defaultPositionSet = false;
var supportProperties = {};

var copy = function(from, to) { for (var k in from) { if (from.hasOwnProperty(k)) { to[k] = from[k]; } } };
var isNumber = function(v) { return typeof v === "number" && !isNaN(v); };
var isBoolean = function(v) { return typeof v === "boolean"; };
var containsValue = function(object, value) {
  for (var k in object) { if (object[k] === value) { return true; } }
  return false;
};

var broadcast = function(event) {
  var handlers = listeners[event];
  if (!handlers) { return; }
  var args = Array.prototype.slice.call(arguments, 1);
  try {
    for (var key in handlers) { handlers[key].apply(mraid, args); }
  } catch (e) {}
};

bridge.callNative = function(command) {
  var frame = document.createElement("IFRAME");
  frame.setAttribute("src", "js-call:" + command);
  document.documentElement.appendChild(frame);
  frame.parentNode.removeChild(frame);
  frame = null;
};
bridge.close = function() { bridge.callNative("close"); };
bridge.expand = function(url, properties) {
  bridge.callNative("expand" + "?url=" + (url ? encodeURIComponent(url) : "") +
    "&width=" + properties.width + "&height=" + properties.height +
    "&useCustomClose=" + properties.useCustomClose);
};
bridge.open = function(url) { bridge.callNative("open?url=" + encodeURIComponent(url)); };
bridge.playVideo = function(url) { bridge.callNative("playVideo?url=" + encodeURIComponent(url)); };
bridge.useCustomClose = function(flag) { bridge.callNative("useCustomClose?useCustomClose=" + flag); };
bridge.resize = function(properties) {
  bridge.callNative("resize" + "?width=" + properties.width + "&height=" + properties.height +
    "&offsetX=" + properties.offsetX + "&offsetY=" + properties.offsetY +
    "&customClosePosition=" + properties.customClosePosition +
    "&allowOffscreen=" + properties.allowOffscreen);
};

var changeHandlers = {
  state: function(value) {
    var previous = state;
    state = value;
    if (!(previous === STATES.LOADING && value === STATES.DEFAULT)) { broadcast(EVENTS.STATECHANGE, state); }
  },
  viewable: function(value) { viewable = value; broadcast(EVENTS.VIEWABLECHANGE, viewable); },
  expandProperties: function(value) { copy(value, expandProperties); },
  placementType: function(value) { placementType = value; },
  screenSize: function(value) { copy(value, screenSize); },
  currentPosition: function(value) {
    copy(value, currentPosition);
    if (!defaultPositionSet) { copy(value, defaultPosition); defaultPositionSet = true; }
    broadcast(EVENTS.SIZECHANGE, currentPosition.width, currentPosition.height);
  },
  maxSize: function(value) {
    copy(value, maxSize);
    if (!adSetExpandSize) { expandProperties.width = maxSize.width; expandProperties.height = maxSize.height; }
  },
  support: function(value) { copy(value, supportProperties); }
};

bridge.fireReadyEvent = function() { broadcast(EVENTS.READY); };
bridge.fireChangeEvent = function(object) {
  for (var key in object) {
    if (object.hasOwnProperty(key) && changeHandlers[key]) { changeHandlers[key](object[key]); }
  }
};
bridge.fireErrorEvent = function(message, action) { broadcast(EVENTS.ERROR, message, action); };

var validate = function(properties, validators, action) {
  for (var name in properties) {
    if (!properties.hasOwnProperty(name)) { continue; }
    var check = validators[name];
    if (!check) {
      bridge.fireErrorEvent("Invalid property specified - " + name + ".", action);
      return false;
    }
    if (!check(properties[name])) {
      bridge.fireErrorEvent("Value of property " + name + "<" + properties[name] + "> is not valid type.", action);
      return false;
    }
  }
  return true;
};
var expandValidators = {
  width: function(v) { return isNumber(v) && v >= 0; },
  height: function(v) { return isNumber(v) && v >= 0; },
  useCustomClose: isBoolean,
  isModal: isBoolean
};
var resizeValidators = {
  width: function(v) { return isNumber(v) && v >= 50; },
  height: function(v) { return isNumber(v) && v >= 50; },
  offsetX: isNumber,
  offsetY: isNumber,
  customClosePosition: function(v) { return typeof v === "string"; },
  allowOffscreen: isBoolean
};

mraid.getVersion = function() { return VERSION; };

mraid.addEventListener = function(event, listener) {
  if (!event || !listener) {
    bridge.fireErrorEvent("Both event and listener are required.", "addEventListener");
  } else if (!containsValue(EVENTS, event)) {
    bridge.fireErrorEvent("Unknown event: " + event, "addEventListener");
  } else {
    if (!listeners[event]) { listeners[event] = {}; }
    listeners[event][String(listener)] = listener;
  }
};
mraid.removeEventListener = function(event, listener) {
  if (!event) {
    bridge.fireErrorEvent("Must specify an event.", "removeEventListener");
    return;
  }
  if (listener) {
    if (!listeners[event]) {
      bridge.fireErrorEvent("No listeners currently registered for event", "removeEventListener");
      return;
    }
    delete listeners[event][String(listener)];
    var empty = true;
    for (var k in listeners[event]) { empty = false; break; }
    if (empty) { delete listeners[event]; }
  } else {
    delete listeners[event];
  }
};

mraid.close = function() {
  if (state === STATES.HIDDEN) {
    bridge.fireErrorEvent("Ad is already hidden", "close");
  } else {
    bridge.close();
  }
};
mraid.expand = function(url) {
  if (state === STATES.EXPANDED) {
    bridge.fireErrorEvent("Ad is already expanded", "expand");
  } else {
    bridge.expand(url, expandProperties);
  }
};
mraid.getPlacementType = function() { return placementType; };
mraid.getExpandProperties = function() {
  var p = {};
  copy(expandProperties, p);
  return p;
};
mraid.setExpandProperties = function(properties) {
  if (!validate(properties, expandValidators, "setExpandProperties")) { return; }
  if (properties.hasOwnProperty("width") || properties.hasOwnProperty("height")) { adSetExpandSize = true; }
  var names = ["width", "height", "useCustomClose"];
  for (var i = 0; i < names.length; i++) {
    if (properties.hasOwnProperty(names[i])) { expandProperties[names[i]] = properties[names[i]]; }
  }
};
mraid.useCustomClose = function(flag) {
  expandProperties.useCustomClose = flag;
  bridge.useCustomClose(flag);
};
mraid.getState = function() { return state; };
mraid.isViewable = function() { return viewable; };
mraid.open = function(url) {
  if (!url) {
    bridge.fireErrorEvent("URL is required.", "open");
  } else {
    bridge.open(url);
  }
};
mraid.resize = function() {
  if (state === STATES.EXPANDED) {
    bridge.fireErrorEvent("Ad is in expanded state", "resize");
  } else if (!resizePropertiesSet) {
    bridge.fireErrorEvent("Resize properties are not set", "resize");
  } else {
    bridge.resize(resizeProperties);
  }
};
mraid.getResizeProperties = function() {
  var p = {};
  copy(resizeProperties, p);
  return p;
};
mraid.setResizeProperties = function(properties) {
  if (!validate(properties, resizeValidators, "setResizeProperties")) { return; }
  var names = ["width", "height", "offsetX", "offsetY", "customClosePosition", "allowOffscreen"];
  for (var i = 0; i < names.length; i++) {
    if (properties.hasOwnProperty(names[i])) { resizeProperties[names[i]] = properties[names[i]]; }
  }
  resizePropertiesSet = true;
};
mraid.supports = function(feature) { return supportProperties[feature]; };
mraid.getOrientationProperties = function() {
  var p = {};
  copy(orientationProperties, p);
  return p;
};
mraid.setOrientationProperties = function() {
  bridge.fireErrorEvent("setOrientationProperties not supported", "setOrientationProperties");
};
mraid.playVideo = function(url) { bridge.playVideo(url); };
mraid.getMaxSize = function() { return { width: maxSize.width, height: maxSize.height }; };
mraid.getScreenSize = function() { return { width: screenSize.width, height: screenSize.height }; };
mraid.getCurrentPosition = function() {
  return { x: currentPosition.x, y: currentPosition.y, width: currentPosition.width, height: currentPosition.height };
};
mraid.getDefaultPosition = function() {
  var p = {};
  copy(defaultPosition, p);
  return p;
};
mraid.createCalendarEvent = function() {
  bridge.fireErrorEvent("createCalendarEvent is not supported", "createCalendarEvent");
};
mraid.storePicture = function() {
  bridge.fireErrorEvent("storePicture is not supported", "storePicture");
};
})();
)JS";

}  // namespace detail
}  // namespace ads
}  // namespace qvs
