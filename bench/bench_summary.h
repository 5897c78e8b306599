// The main of a benchmark program that prints summary lines (ratios against
// goals, the tool's own words) after Google Benchmark's table.
#pragma once

#include <benchmark/benchmark.h>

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
