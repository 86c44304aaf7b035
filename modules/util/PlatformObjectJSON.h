// JSON text of a platform-object graph (util::PlatformObject), as the application
// framework hands remote-notification payloads to the game.
#pragma once

#include <string>

namespace util {

class PlatformObject;

// The platform serialiser's pretty-printed text when the serialiser is available:
// the top level must be a dictionary or an array of dictionaries, arrays, strings,
// finite numbers and null, and every key and string UTF-8, else the result is ""
// (as the platform returns no data).
// Without the serialiser: the fallback writer (see toJSONStringFallback).
std::string toJSONString(const PlatformObject* object);

// The compact fallback writer: dictionaries and arrays with trailing commas
// dropped, strings escaped as util::JSONWriter escapes them, numbers by their
// stringValue (booleans 1 and 0), null; objects of other classes write nothing.
// A key or string that is not UTF-8 makes the whole result "".
// Graphs nested deeper than 512 levels (e.g. cycles) are cut there.
std::string toJSONStringFallback(const PlatformObject* object);

namespace detail {
// Whether the stand-in platform offers its JSON serialiser (it does by default);
// tests switch it off to reach the fallback path.
void setJSONSerializationAvailable(bool available);
bool isJSONSerializationAvailable();
}  // namespace detail

}  // namespace util
