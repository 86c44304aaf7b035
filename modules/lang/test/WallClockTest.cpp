// The wall-clock seam: the system source, a replaced source, and the scoped manual
// wall clock, which leaves the boot clock alone.
#include <gtest/gtest.h>

#include <time.h>

#include <lang/Clock.h>

namespace {

double fixedSource() { return 42.5; }

// The calendar clock read as the system source reads it. time() would not do as a
// bracket: it reads the coarse clock, which lags this one by up to a tick.
double realtimeSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

TEST(WallClock, SystemSourceIsCalendarTime) {
    const double before = realtimeSeconds();
    const double now = lang::clock::wallSeconds();
    const double after = realtimeSeconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    // Not the boot clock: seconds since 1970 are far beyond any uptime.
    EXPECT_GT(now, 1.0e9);
}

TEST(WallClock, ReplacedSourceIsReadAndRestored) {
    lang::clock::WallSource previous = lang::clock::setWallSource(&fixedSource);
    EXPECT_EQ(nullptr, previous);
    EXPECT_EQ(42.5, lang::clock::wallSeconds());
    EXPECT_EQ(&fixedSource, lang::clock::setWallSource(nullptr));
    EXPECT_GT(lang::clock::wallSeconds(), 1.0e9);
}

TEST(WallClock, ManualWallClockMovesOnlyWhenTold) {
    {
        lang::clock::ManualWallClock wall(1000.0);
        EXPECT_EQ(1000.0, lang::clock::wallSeconds());
        EXPECT_EQ(1000.0, lang::clock::wallSeconds());
        wall.advanceSeconds(0.25);
        EXPECT_EQ(1000.25, lang::clock::wallSeconds());
        wall.setSeconds(5.0);
        EXPECT_EQ(5.0, wall.seconds());
        EXPECT_EQ(5.0, lang::clock::wallSeconds());
    }
    EXPECT_GT(lang::clock::wallSeconds(), 1.0e9);
}

TEST(WallClock, ManualClocksOfBothKindsAreIndependent) {
    lang::clock::ManualClock boot(7000000);
    {
        lang::clock::ManualWallClock wall;
        EXPECT_EQ(1767225600.0, lang::clock::wallSeconds());
        boot.advanceMicros(3000000);
        EXPECT_EQ(1767225600.0, lang::clock::wallSeconds());
        wall.advanceSeconds(60);
        EXPECT_EQ(10000000u, lang::clock::nowMicros());
    }
    // The wall clock's end restores only the wall source.
    EXPECT_EQ(10000000u, lang::clock::nowMicros());
    // And a manual boot clock does not stop calendar time.
    EXPECT_GT(lang::clock::wallSeconds(), 1.0e9);
}

TEST(WallClock, ManualWallClockRestoresAnInstalledSource) {
    lang::clock::setWallSource(&fixedSource);
    {
        lang::clock::ManualWallClock wall(1.0);
        EXPECT_EQ(1.0, lang::clock::wallSeconds());
    }
    EXPECT_EQ(42.5, lang::clock::wallSeconds());
    lang::clock::setWallSource(nullptr);
}
