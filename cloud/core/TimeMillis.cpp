// The cloud clock's offset is computed once, guarded against racing first calls.
#include <core/TimeMillis.h>

#include <lang/Clock.h>

#include <mutex>

namespace qvs {

uint64_t getTimeMillis() {
    static std::once_flag once;
    static int64_t offset = 0;  // wall milliseconds at boot time 0
    std::call_once(once, [] {
        offset = static_cast<int64_t>(lang::clock::wallSeconds()) * 1000 - lang::currentTimeMillis();
    });
    return static_cast<uint64_t>(offset + lang::currentTimeMillis());
}

}  // namespace qvs
