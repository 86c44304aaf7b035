// A remote-notification payload from its JSON text (the command line's
// --remote-notification, tests): objects become dictionaries (keys sorted),
// arrays arrays, strings strings, integers and reals numbers, true/false boolean
// numbers, null the null object.
#pragma once

#include <string>

#include <lang/Ptr.h>
#include <util/PlatformObject.h>

namespace platform {

// Throws util::JSON::ParseError for text that is not JSON and lang::Exception
// ("Remote notification payload must be a JSON object") when the top level is not
// an object.
lang::Ptr<util::PlatformObject> payloadFromJSON(const std::string& text);

}  // namespace platform
