// The engine's general exception and the base of every specific one.
#pragma once

#include <lang/Throwable.h>

namespace lang {

class Exception : public Throwable {
public:
    using Throwable::Throwable;
};

}  // namespace lang
