// The cloud clock: milliseconds since 1970-01-01 UTC, fixed to the wall clock at
// the first call and advanced by the boot clock since, so later changes of the
// system time do not move it. Any thread.
#pragma once

#include <cstdint>

namespace qvs {

uint64_t getTimeMillis();

}  // namespace qvs
