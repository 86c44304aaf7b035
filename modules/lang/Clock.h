// Time since boot, and the one seam through which the engine reads it: code that
// asks for the time (timers, delays, expiry, retry waits) goes through
// lang::clock::nowMicros() or the two currentTime functions, so tests can replace
// the source with a manual clock and step time in microseconds. Calendar time
// (dates, notification fire times, expiry stamps) has its own seam, wallSeconds().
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

// A wall-clock source: seconds since 1970-01-01 00:00 UTC, with a fraction.
// Must be callable from any thread.
using WallSource = double (*)();

// The system's real-time clock (CLOCK_REALTIME; may jump when the time is set).
double systemWallSeconds();

// The current calendar time of the installed wall source; the system clock unless
// replaced. Independent of nowMicros(): a ManualClock does not stop it.
double wallSeconds();

// Installs a wall source (null restores the system clock) and returns the previous one.
WallSource setWallSource(WallSource source);

// A test wall clock: while it lives it is the source of wallSeconds(), and time
// moves only when set or advanced. One at a time; the destructor restores the
// previous source.
class ManualWallClock {
public:
    // The default start is a fixed date (2026-01-01 00:00 UTC) so runs repeat.
    explicit ManualWallClock(double startSeconds = 1767225600.0);
    ~ManualWallClock();
    ManualWallClock(const ManualWallClock&) = delete;
    ManualWallClock& operator=(const ManualWallClock&) = delete;

    void setSeconds(double seconds);
    void advanceSeconds(double seconds);
    double seconds() const;

private:
    WallSource previous_;
};

}  // namespace clock
}  // namespace lang
