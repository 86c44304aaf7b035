// Thrown to end a thread's body quietly.
#pragma once

#include <lang/Exception.h>

namespace lang {

class ThreadInterruptedException : public Exception {
public:
    using Exception::Exception;
};

}  // namespace lang
