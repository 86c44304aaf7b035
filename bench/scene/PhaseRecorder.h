// The scene benchmark's measurement: the game core's frame phases as timed by
// its timing hook, per frame over the measured frames after a warm-up, and the
// one-line report (medians, 95th percentiles, means and maxima in milliseconds,
// peak RSS, start-up to the end of the first present). Main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <GameLua/FrameTimingHook.h>

namespace scene {

class PhaseRecorder : public gamelua::FrameTimingHook {
public:
    struct Settings {
        int warmup = 60;
        int frames = 600;
        // CLOCK_REALTIME in nanoseconds read by the launching shell; 0: not given.
        int64_t launchNanos = 0;
        // CLOCK_REALTIME in nanoseconds at the top of main.
        int64_t mainNanos = 0;
        std::string tag;
        std::string csvPath;  // empty: no per-frame file
    };

    explicit PhaseRecorder(const Settings& settings);

    // The top of a frame, before its events are pumped.
    void frameStart();
    void begin(Phase phase) override;
    void end(Phase phase) override;

    // True once the last measured frame was presented and reported.
    bool finished() const { return finished_; }

private:
    using Clock = std::chrono::steady_clock;

    void report(double framesPerSecond);

    Settings settings_;
    Clock::time_point frameStart_{}, started_[5]{};
    double frameSeconds_[5] = {};  // this frame's time in each phase
    int framesPresented_ = 0;
    int stepsThisFrame_ = 0;
    bool finished_ = false;
    double firstPresentMs_ = -1, kernelFirstPresentMs_ = -1;
    Clock::time_point measureStart_{};
    std::vector<double> step_, physics_, logic_, draw_, present_, total_;
    std::vector<int> steps_;
};

}  // namespace scene
