// Time since boot, and the one seam through which the engine reads it: code that
// asks for the time (timers, delays, expiry, retry waits) goes through
// lang::clock::nowMicros() or the two currentTime functions, so tests can replace
// the source with a manual clock and step time in microseconds.
#pragma once

#include <cstdint>

namespace lang {

// Milliseconds since boot, read through the clock seam.
int64_t currentTimeMillis();
// Microseconds since boot, read through the clock seam.
uint64_t currentTimeMicros();

namespace clock {

// A time source: microseconds since boot. Must be callable from any thread.
using Source = uint64_t (*)();

// The platform clock (CLOCK_BOOTTIME: keeps counting while the device sleeps).
uint64_t bootMicros();

// The current time of the installed source; the boot clock unless replaced.
uint64_t nowMicros();

// Installs a source (null restores the boot clock) and returns the previous one.
Source setSource(Source source);

// A test clock: while it lives it is the source of nowMicros(), and time moves
// only when advanced. One at a time; the destructor restores the previous source.
class ManualClock {
public:
    explicit ManualClock(uint64_t startMicros = 0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void setMicros(uint64_t micros);
    void advanceMicros(uint64_t micros);
    void advanceMillis(uint64_t millis) { advanceMicros(millis * 1000); }
    uint64_t micros() const;

private:
    Source previous_;
};

}  // namespace clock
}  // namespace lang
