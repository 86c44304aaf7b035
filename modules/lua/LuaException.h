// Failures of the Lua binding: compile and runtime errors, stack type
// mismatches and serialisation failures.
#pragma once

#include <lang/Exception.h>

namespace lua {

class LuaException : public lang::Exception {
public:
    using lang::Exception::Exception;
};

}  // namespace lua
