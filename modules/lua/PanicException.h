// Thrown by the panic function when a Lua error is raised with no protected
// call active (an unprotected lua_call).
#pragma once

#include <lang/Exception.h>

namespace lua {

class PanicException : public lang::Exception {
public:
    using lang::Exception::Exception;
};

}  // namespace lua
