// Scope of the platform's autorelease pool. Linux has none, so this is an empty
// RAII object kept for the code paths that open one (thread bodies, start-up).
#pragma once

#include <lang/Object.h>

namespace lang {

class AutoreleasePool : public Object {
public:
    AutoreleasePool() = default;
    ~AutoreleasePool() override;
};

}  // namespace lang
