// The main of a benchmark program that prints summary lines (ratios against
// goals, the tool's own words) after Google Benchmark's table, and the
// figures of repeated measurements those lines and counters give.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Runs the registered benchmarks, then prints `summary` a line each.
inline int bench_main_with_summary(int argc, char** argv, const std::vector<std::string>& summary)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& line : summary)
        std::printf("%s\n", line.c_str());
    return 0;
}

// "lowest to highest" of `values` (not empty), printed with `format` each.
inline std::string bench_range_text(std::vector<double> values, const char* format)
{
    std::sort(values.begin(), values.end());
    char low[32], high[32];
    std::snprintf(low, sizeof low, format, values.front());
    std::snprintf(high, sizeof high, format, values.back());
    return std::string(low) + " to " + high;
}

inline double bench_median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One measured figure over the repetitions.
struct bench_series {
    const char* counter;
    std::vector<double> values;
};

// Each series' median as the counter of its name.
inline void bench_set_counters(benchmark::State& state, const std::vector<const bench_series*>& all)
{
    for (const bench_series* s : all)
        state.counters[s->counter] = bench_median(s->values);
}
