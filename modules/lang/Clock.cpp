// The boot clock and the replaceable source behind lang::clock::nowMicros().
#include <lang/Clock.h>

#include <atomic>
#include <cassert>
#include <ctime>

namespace lang {
namespace clock {
namespace {

std::atomic<Source> g_source{nullptr};  // null: the boot clock
std::atomic<uint64_t> g_manualMicros{0};
std::atomic<bool> g_manualActive{false};

uint64_t manualSource() { return g_manualMicros.load(std::memory_order_acquire); }

}  // namespace

uint64_t bootMicros() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint64_t nowMicros() {
    Source s = g_source.load(std::memory_order_acquire);
    return s ? s() : bootMicros();
}

Source setSource(Source source) { return g_source.exchange(source, std::memory_order_acq_rel); }

ManualClock::ManualClock(uint64_t startMicros) {
    const bool wasActive = g_manualActive.exchange(true);
    assert(!wasActive && "only one lang::clock::ManualClock at a time");
    (void)wasActive;
    g_manualMicros.store(startMicros, std::memory_order_release);
    previous_ = setSource(&manualSource);
}

ManualClock::~ManualClock() {
    setSource(previous_);
    g_manualActive.store(false);
}

void ManualClock::setMicros(uint64_t micros) { g_manualMicros.store(micros, std::memory_order_release); }

void ManualClock::advanceMicros(uint64_t micros) {
    g_manualMicros.fetch_add(micros, std::memory_order_acq_rel);
}

uint64_t ManualClock::micros() const { return g_manualMicros.load(std::memory_order_acquire); }

}  // namespace clock

int64_t currentTimeMillis() { return static_cast<int64_t>(clock::nowMicros() / 1000u); }

uint64_t currentTimeMicros() { return clock::nowMicros(); }

}  // namespace lang
