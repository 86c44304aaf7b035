// A remote-notification payload from its JSON text (the command line's
// --remote-notification, tests): objects become dictionaries (keys sorted),
// arrays arrays, strings strings, integers and reals numbers, true/false boolean
// numbers, null the null object.
#pragma once

#include <string>

#include <lang/Ptr.h>
#include <util/PlatformObject.h>

namespace platform {

// Throws util::JSON::ParseError for text that is not JSON, lang::Exception
// ("Remote notification payload must be a JSON object") when the top level is not
// an object and util::JSON::NotUTF8 when a key or string is not UTF-8. A number
// beyond double range is dropped (logged as a WARNING), the rest kept.
lang::Ptr<util::PlatformObject> payloadFromJSON(const std::string& text);

}  // namespace platform
