// The wall-clock seam: the system source, a replaced source, and the scoped manual
// wall clock, which leaves the boot clock alone.
#include <gtest/gtest.h>

#include <ctime>

#include <lang/Clock.h>

namespace {

double fixedSource() { return 42.5; }

}  // namespace

TEST(WallClock, SystemSourceIsCalendarTime) {
    const double before = static_cast<double>(std::time(nullptr));
    const double now = lang::clock::wallSeconds();
    const double after = static_cast<double>(std::time(nullptr));
    // time() truncates to whole seconds; the reading lies within that bracket.
    EXPECT_GE(now, before);
    EXPECT_LT(now, after + 1.0);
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
