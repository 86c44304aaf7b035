// Shared main for the benchmark programs: the usual console output, then a table
// that puts each "<case>/ours" beside its "<case>/peer" with the ratio of their
// real times (ours / peer; below 1 means we are faster).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-48s %12s %12s %8s\n", "case (real time, ns)", "ours", "peer", "ratio");
        for (const auto& entry : times_) {
            const std::string& name = entry.first;
            const size_t at = name.find("/ours");
            if (at == std::string::npos) continue;
            std::string peer = name;
            peer.replace(at, 5, "/peer");
            auto it = times_.find(peer);
            if (it == times_.end()) continue;
            std::string label = name;
            label.erase(at, 5);
            std::printf("%-48s %12.1f %12.1f %8.2f\n", label.c_str(), entry.second, it->second,
                        entry.second / it->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

inline int runAll(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench

#define PLUMORA_BENCH_MAIN() \
    int main(int argc, char** argv) { return bench::runAll(argc, argv); }
