// Thrown when a lang::Format text is malformed.
#pragma once

#include <lang/Exception.h>

namespace lang {

class FormatException : public Exception {
public:
    using Exception::Exception;
};

}  // namespace lang
