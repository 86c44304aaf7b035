// A call the page sends to Lua through callNativeFunction, as name(arguments):
// onScore('level 3', 1500). There is no escaping: "," always splits and a ")"
// inside an argument makes the call invalid.
#pragma once

#include <string>
#include <vector>

namespace pf {

struct JavaScriptCall {
    bool valid = false;
    std::string functionName;
    std::vector<std::string> arguments;  // quotes removed
    std::vector<bool> isNumber;          // per argument: read it with atof
};

JavaScriptCall parseJavaScriptCall(const std::string& message);

}  // namespace pf
