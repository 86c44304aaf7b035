// Byte counts and times of one HTTP task's body, handed to its onProgress callback.
#pragma once

#include <chrono>
#include <cstdint>

namespace net {

struct Progress {
    using Clock = std::chrono::steady_clock;

    Progress();

    // Counts n more body bytes; a non-zero n also stamps lastUpdate.
    void add(uint64_t n);
    // The expected body size, never below the bytes already counted.
    void setTotal(uint64_t n);

    Clock::time_point start;       // when the task was made
    Clock::time_point lastUpdate;  // last arrival of body bytes (start until then)
    uint64_t bytes = 0;
    uint64_t total = 0;  // from "Content-Length"; 0 while unknown
};

}  // namespace net
