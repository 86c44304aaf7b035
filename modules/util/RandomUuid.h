// Version-4 (random) UUID texts from the kernel's random source, the one
// generator behind pf::UUID and the platform stand-ins' per-installation ids.
#pragma once

#include <string>

namespace util {

// 36 characters, upper-case hex with dashes ("8-4-4-4-12"), version 4, RFC 4122
// variant. Throws lang::Exception "UUID generation failed: {0}" when the kernel
// gives no random bytes.
std::string randomUuid();

}  // namespace util
