// lang::Format::toString and lang::log::log (without and with a listener) beside
// snprintf into a buffer plus the std::string the caller would keep.
#include <BenchReport.h>

#include <lang/Format.h>
#include <lang/Log.h>

#include <cstdio>
#include <string>

namespace {

// Formatting a message from an int, a double and a C string is timed, and so is logging one, each
// against snprintf plus a std::string. logOurs attaches the listener only when asked, and onLog
// merely marks the text as used. Both log cases are set against the same logPeer, registered under
// two names so that each "/ours" finds its partner.
struct NullListener : lang::log::Listener {
    void onLog(const lang::log::Record& r) override { benchmark::DoNotOptimize(r.message.data()); }
};

std::string peerFormat(int a, double b, const char* c) {
    char buf[512];
    // snprintf returns the length of the full text even when it cuts it, so the text must stay
    // under 512 characters for n to be a valid length of buf. "Score 42 of 3.5: level one" gives
    // 26.
    const int n = std::snprintf(buf, sizeof buf, "Score %d of %g: %s", a, b, c);
    return std::string(buf, static_cast<size_t>(n));
}

void formatOurs(benchmark::State& state) {
    // Built once outside the loop, so only toString is timed.
    const lang::Format f("Score {0} of {1}: {2}", 42, 3.5, "level one");
    for (auto _ : state) {
        std::string s = f.toString();
        benchmark::DoNotOptimize(s.data());
    }
}

void formatPeer(benchmark::State& state) {
    for (auto _ : state) {
        std::string s = peerFormat(42, 3.5, "level one");
        benchmark::DoNotOptimize(s.data());
    }
}

void logOurs(benchmark::State& state, bool withListener) {
    NullListener listener;
    if (withListener) lang::log::addLogListener(&listener);
    int i = 0;
    for (auto _ : state) {
        lang::log::log("Bench", "bench/FormatLogBench", "logOurs", 1, lang::log::INFO, "Score %d of %g: %s", ++i,
                       3.5, "level one");
    }
    // The listener lives on this stack frame and has to be removed before the function returns.
    if (withListener) lang::log::removeLogListener(&listener);
}

void logPeer(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        std::string s = peerFormat(++i, 3.5, "level one");
        benchmark::DoNotOptimize(s.data());
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("Format.toString/ours", formatOurs);
    benchmark::RegisterBenchmark("Format.toString/peer", formatPeer);
    benchmark::RegisterBenchmark("log.noListener/ours", logOurs, false);
    benchmark::RegisterBenchmark("log.noListener/peer", logPeer);
    benchmark::RegisterBenchmark("log.listener/ours", logOurs, true);
    benchmark::RegisterBenchmark("log.listener/peer", logPeer);
    return true;
}();

}  // namespace

PLUMORA_BENCH_MAIN()
