// Random UUID texts: version 4 (RFC 4122) from the kernel's random source,
// upper-case hexadecimal in groups of 8, 4, 4, 4 and 12 joined by "-".
#pragma once

#include <string>

#include <lang/Object.h>

namespace pf {

class UUID : public lang::Object {
public:
    UUID();
    ~UUID() override;

    // 36 characters. Throws lang::Exception when the random source fails.
    std::string generate();
};

}  // namespace pf
