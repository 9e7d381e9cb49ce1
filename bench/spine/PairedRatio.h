// Paired speed ratios: a case and its anchor timed in alternating batches within one run, so
// that both see the same machine load. Each round gives one ratio (case time / anchor time per
// operation); the benchmark reports the minimum, median and maximum over the rounds as
// counters, and the program prints every ratio with its goal at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace BenchRatio {

struct Goal {
    std::string name;
    double limit;
    bool atMost;  // true: the ratio must not exceed the limit; false: must reach it
    double min = 0, median = 0, max = 0;
};

inline std::vector<Goal>& Goals() {
    static std::vector<Goal> goals;
    return goals;
}

template <class F>
double SecondsFor(F& op, long n) {
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) op();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `ours` and `anchor` in `rounds` rounds, alternating which goes first; a batch lasts
// about `batchSeconds`. Records the ratio ours/anchor under `name` with its goal.
template <class F, class G>
void Measure(benchmark::State& state, const std::string& name, double limit, bool atMost,
             F ours, G anchor, int rounds = 101, double batchSeconds = 4e-4) {
    for (auto _ : state) {
        long n = 16;
        while (SecondsFor(anchor, n) < batchSeconds / 4 && n < (1L << 30)) n *= 2;
        n = std::max(1L, static_cast<long>(n * (batchSeconds / std::max(SecondsFor(anchor, n), 1e-9))));
        SecondsFor(ours, n / 8 + 1);  // warm both
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r) {
            double a, o;
            if (r % 2 == 0) {
                o = SecondsFor(ours, n);
                a = SecondsFor(anchor, n);
            } else {
                a = SecondsFor(anchor, n);
                o = SecondsFor(ours, n);
            }
            ratios.push_back(o / a);
        }
        std::sort(ratios.begin(), ratios.end());
        Goal g{name, limit, atMost, ratios.front(), ratios[ratios.size() / 2], ratios.back()};
        state.counters["ratio_min"] = g.min;
        state.counters["ratio_median"] = g.median;
        state.counters["ratio_max"] = g.max;
        state.counters["goal"] = limit;
        Goals().push_back(g);
    }
}

// Prints every recorded ratio beside its goal.
inline void PrintGoals() {
    if (Goals().empty()) return;
    std::printf("\n%-52s %8s %8s %8s   %s\n", "ratio (case / anchor)", "min", "median", "max",
                "goal (median)");
    for (const Goal& g : Goals()) {
        const bool met = g.atMost ? g.median <= g.limit : g.median >= g.limit;
        if (g.limit >= 1e8) {
            std::printf("%-52s %8.3f %8.3f %8.3f   (no goal)\n", g.name.c_str(), g.min, g.median,
                        g.max);
            continue;
        }
        std::printf("%-52s %8.3f %8.3f %8.3f   %s %.2f  %s\n", g.name.c_str(), g.min, g.median,
                    g.max, g.atMost ? "<=" : ">=", g.limit, met ? "met" : "MISSED");
    }
}

}  // namespace BenchRatio

// A main that runs the selected benchmarks, then prints the ratio table.
#define BENCH_RATIO_MAIN()                                                 \
    int main(int argc, char** argv) {                                      \
        benchmark::Initialize(&argc, argv);                                \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        benchmark::RunSpecifiedBenchmarks();                               \
        benchmark::Shutdown();                                             \
        BenchRatio::PrintGoals();                                          \
        return 0;                                                          \
    }
