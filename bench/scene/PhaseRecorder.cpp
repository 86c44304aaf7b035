/*
 * Turns phase begin and end calls into per-frame timing samples, and a summary line once enough
 * frames are in. Each frame must open with frameStart, which clears the per-phase sums; end then
 * adds to those sums, and the end of PRESENT closes the frame and stores its samples. Frames
 * within the warm-up are counted but not stored. The last measured frame triggers report, which
 * reduces the stored vectors to statistics, reads memory and thread figures from /proc, and writes
 * the optional CSV.
 */
#include "PhaseRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <time.h>
#include <unistd.h>

namespace scene {

namespace {

int64_t clockNanos(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A field of /proc/self/status in kB; -1 when missing.
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line)) {
        // The colon check stops a key from matching a longer name that merely begins with it. The
        // number is returned as it stands, so a field without a unit, such as Threads, comes back
        // as a plain count.
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
    }
    return -1;
}

// Milliseconds from this process's start as the kernel counts it (field 22 of
// /proc/self/stat, clock ticks since boot) to now on CLOCK_BOOTTIME; -1 unknown.
double sinceProcessStartMs() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may itself contain spaces and parentheses, so the last ')' is the only
    // reliable end of it.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // The text after "(comm) " starts at field 3.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) {
            // With 100 ticks a second, 250000 ticks are 2500 s, or 2500000 ms; the result is then
            // no finer than 10 ms.
            const double ticks = std::atof(field.c_str());
            const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
            return static_cast<double>(clockNanos(CLOCK_BOOTTIME)) / 1e6 - ticks / hz * 1000;
        }
    }
    return -1;
}

struct Summary {
    double median = 0, p95 = 0, mean = 0, max = 0;
};

// Nearest-rank percentiles of values in seconds, in milliseconds.
Summary summarise(std::vector<double> values) {
    Summary s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const auto rank = [&](double p) {
        // With 10 values, p = 0.95 gives ceil(9.5) = 10, the last value, and p = 0.5 gives the
        // fifth. The clamp keeps the rank within 1 to n.
        const size_t r = static_cast<size_t>(std::ceil(p * static_cast<double>(n)));
        return values[std::min(n, std::max<size_t>(1, r)) - 1] * 1000;
    };
    s.median = rank(0.5);
    s.p95 = rank(0.95);
    double sum = 0;
    for (double v : values) sum += v;
    s.mean = sum / static_cast<double>(n) * 1000;
    s.max = values.back() * 1000;
    return s;
}

}  // namespace

PhaseRecorder::PhaseRecorder(const Settings& settings) : settings_(settings) {
    // Reserving here keeps reallocation out of the measured frames, though step_ can still grow
    // when frames take several steps. A negative frame count would become a huge size.
    const size_t n = static_cast<size_t>(settings_.frames);
    for (std::vector<double>* v : {&physics_, &logic_, &draw_, &present_, &total_}) v->reserve(n);
    step_.reserve(n);
    steps_.reserve(n);
}

void PhaseRecorder::frameStart() {
    frameStart_ = Clock::now();
    std::fill(std::begin(frameSeconds_), std::end(frameSeconds_), 0.0);
    stepsThisFrame_ = 0;
}

// There is one start time per phase, so different phases may nest but a phase must not nest within
// itself.
void PhaseRecorder::begin(Phase phase) { started_[phase] = Clock::now(); }

void PhaseRecorder::end(Phase phase) {
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - started_[phase]).count();
    frameSeconds_[phase] += seconds;
    // Decided before the count goes up: with a warm-up of 60, the 61st frame is the first one
    // measured.
    const bool measuring = framesPresented_ >= settings_.warmup && !finished_;
    // A frame can hold several steps, so each is a sample of its own and step_ isn't indexed by
    // frame.
    if (phase == STEP) {
        ++stepsThisFrame_;
        if (measuring) step_.push_back(seconds);
        return;
    }
    if (phase != PRESENT) return;

    ++framesPresented_;
    if (framesPresented_ == 1) {
        if (settings_.launchNanos > 0)
            firstPresentMs_ = static_cast<double>(clockNanos(CLOCK_REALTIME) - settings_.launchNanos) / 1e6;
        kernelFirstPresentMs_ = sinceProcessStartMs();
    }
    if (!measuring) return;
    if (framesPresented_ == settings_.warmup + 1) measureStart_ = frameStart_;
    physics_.push_back(frameSeconds_[PHYSICS]);
    // Physics time is taken as part of the update: 5 ms of update with 3 ms of physics leaves 2 ms
    // of logic.
    logic_.push_back(std::max(0.0, frameSeconds_[UPDATE] - frameSeconds_[PHYSICS]));
    draw_.push_back(frameSeconds_[DRAW]);
    present_.push_back(frameSeconds_[PRESENT]);
    total_.push_back(std::chrono::duration<double>(now - frameStart_).count());
    steps_.push_back(stepsThisFrame_);
    // With 60 warm-up and 600 measured frames this holds at the 660th present. The wall time runs
    // from the top of the first measured frame, so it includes any time between frames.
    if (framesPresented_ == settings_.warmup + settings_.frames) {
        const double wall = std::chrono::duration<double>(now - measureStart_).count();
        finished_ = true;
        report(wall > 0 ? settings_.frames / wall : 0.0);
        std::fflush(stdout);
    }
}

void PhaseRecorder::report(double framesPerSecond) {
    std::string line = "RESULT tag=" + settings_.tag;
    char buffer[160];
    const auto put = [&](const char* key, double value, const char* format) {
        std::snprintf(buffer, sizeof buffer, format, value);
        line += std::string(" ") + key + "=" + buffer;
    };
    put("frames", settings_.frames, "%.0f");
    put("warmup", settings_.warmup, "%.0f");
    const struct {
        const char* name;
        const std::vector<double>* values;
    } phases[] = {{"phys", &physics_}, {"logic", &logic_}, {"draw", &draw_},
                  {"present", &present_}, {"total", &total_}, {"step", &step_}};
    for (const auto& p : phases) {
        const Summary s = summarise(*p.values);
        const std::string prefix = p.name;
        put((prefix + "_med").c_str(), s.median, "%.3f");
        put((prefix + "_p95").c_str(), s.p95, "%.3f");
        put((prefix + "_mean").c_str(), s.mean, "%.3f");
        put((prefix + "_max").c_str(), s.max, "%.3f");
    }
    put("steps", static_cast<double>(step_.size()), "%.0f");
    put("wall_fps", framesPerSecond, "%.1f");
    put("vmhwm_kb", static_cast<double>(statusKb("VmHWM")), "%.0f");
    put("vmrss_kb", static_cast<double>(statusKb("VmRSS")), "%.0f");
    put("threads", static_cast<double>(statusKb("Threads")), "%.0f");
    if (settings_.launchNanos > 0 && settings_.mainNanos > 0)
        put("start_to_main_ms", static_cast<double>(settings_.mainNanos - settings_.launchNanos) / 1e6, "%.1f");
    if (firstPresentMs_ >= 0) put("start_to_first_present_ms", firstPresentMs_, "%.1f");
    put("kernel_start_to_first_present_ms", kernelFirstPresentMs_, "%.0f");
    std::printf("%s\n", line.c_str());

    if (settings_.csvPath.empty()) return;
    std::ofstream csv(settings_.csvPath);
    csv << "frame,phys_ms,logic_ms,draw_ms,present_ms,total_ms,steps\n";
    for (size_t i = 0; i < total_.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%zu,%.4f,%.4f,%.4f,%.4f,%.4f,%d\n", i + 1, physics_[i] * 1000,
                      logic_[i] * 1000, draw_[i] * 1000, present_[i] * 1000, total_[i] * 1000, steps_[i]);
        csv << buffer;
    }
}

}  // namespace scene
