// net::Progress counting.
#include <net/Progress.h>

namespace net {

// Both mutators leave total at or above bytes, so a body longer than announced raises the total
// too.
Progress::Progress() : start(Clock::now()), lastUpdate(start) {}

void Progress::add(uint64_t n) {
    if (n != 0) lastUpdate = Clock::now();
    bytes += n;
    if (total < bytes) total = bytes;
}

void Progress::setTotal(uint64_t n) { total = n > bytes ? n : bytes; }

}  // namespace net
