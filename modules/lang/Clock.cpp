// The boot clock and the replaceable source behind lang::clock::nowMicros().
#include <lang/Clock.h>

#include <atomic>
#include <cassert>
#include <ctime>

namespace lang {
namespace clock {
namespace {

std::atomic<Source> g_source{nullptr};  // null: the boot clock
// The time lives at file scope because a Source is a plain function pointer and cannot carry a
// ManualClock instance with it.
std::atomic<uint64_t> g_manualMicros{0};
std::atomic<bool> g_manualActive{false};

uint64_t manualSource() { return g_manualMicros.load(std::memory_order_acquire); }

std::atomic<WallSource> g_wallSource{nullptr};  // null: the system clock
std::atomic<double> g_manualWall{0.0};
std::atomic<bool> g_manualWallActive{false};

double manualWallSource() { return g_manualWall.load(std::memory_order_acquire); }

}  // namespace

uint64_t bootMicros() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    // The seconds are widened before the multiplication, and the division drops any part of a
    // microsecond: 2 s and 1999 ns give 2000001.
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint64_t nowMicros() {
    // Loaded once into a local, so a concurrent setSource(nullptr) cannot come between the null
    // test and the call.
    Source s = g_source.load(std::memory_order_acquire);
    return s ? s() : bootMicros();
}

Source setSource(Source source) { return g_source.exchange(source, std::memory_order_acq_rel); }

ManualClock::ManualClock(uint64_t startMicros) {
    const bool wasActive = g_manualActive.exchange(true);
    assert(!wasActive && "only one lang::clock::ManualClock at a time");
    (void)wasActive;
    // Stored before the source is installed, so a reader that gets manualSource finds startMicros
    // and not the time an earlier ManualClock left behind.
    g_manualMicros.store(startMicros, std::memory_order_release);
    previous_ = setSource(&manualSource);
}

ManualClock::~ManualClock() {
    // The source goes back before the flag is cleared; in the other order a new ManualClock could
    // install its source and have it overwritten here.
    setSource(previous_);
    g_manualActive.store(false);
}

void ManualClock::setMicros(uint64_t micros) { g_manualMicros.store(micros, std::memory_order_release); }

void ManualClock::advanceMicros(uint64_t micros) {
    g_manualMicros.fetch_add(micros, std::memory_order_acq_rel);
}

uint64_t ManualClock::micros() const { return g_manualMicros.load(std::memory_order_acquire); }

double systemWallSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // For present-day dates a double resolves about a quarter of a microsecond, so the nanoseconds
    // are not kept exactly.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double wallSeconds() {
    WallSource s = g_wallSource.load(std::memory_order_acquire);
    return s ? s() : systemWallSeconds();
}

WallSource setWallSource(WallSource source) {
    return g_wallSource.exchange(source, std::memory_order_acq_rel);
}

ManualWallClock::ManualWallClock(double startSeconds) {
    const bool wasActive = g_manualWallActive.exchange(true);
    assert(!wasActive && "only one lang::clock::ManualWallClock at a time");
    (void)wasActive;
    g_manualWall.store(startSeconds, std::memory_order_release);
    previous_ = setWallSource(&manualWallSource);
}

ManualWallClock::~ManualWallClock() {
    setWallSource(previous_);
    g_manualWallActive.store(false);
}

void ManualWallClock::setSeconds(double seconds) { g_manualWall.store(seconds, std::memory_order_release); }

void ManualWallClock::advanceSeconds(double seconds) {
    // Only the test thread advances, but readers on other threads must never see
    // a torn value: a compare-exchange loop keeps the update atomic.
    double current = g_manualWall.load(std::memory_order_acquire);
    // A failed exchange reloads current, so the next turn adds seconds to the latest value; the
    // weak form may also fail without a change, which the loop absorbs.
    while (!g_manualWall.compare_exchange_weak(current, current + seconds, std::memory_order_acq_rel)) {
    }
}

double ManualWallClock::seconds() const { return g_manualWall.load(std::memory_order_acquire); }

}  // namespace clock

// Rounds down: 1999 microseconds read as 1 millisecond.
int64_t currentTimeMillis() { return static_cast<int64_t>(clock::nowMicros() / 1000u); }

uint64_t currentTimeMicros() { return clock::nowMicros(); }

}  // namespace lang
