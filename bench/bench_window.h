// The GL benchmarks' window: one TexTestWindow per benchmark program, made on
// first use and kept for the whole run, and the check that skips a benchmark
// when its window could not be made (no X server, no GL context).
#pragma once

#include <benchmark/benchmark.h>

#include "tests/support/tex_fixture.h"

inline TexTestWindow& bench_tex_window()
{
    static TexTestWindow w;
    return w;
}

// False, with the benchmark marked skipped and the reason given, when
// `window` is not usable; `window` is any test window with ok() and why().
template <class Window>
bool bench_window_ready(benchmark::State& state, const Window& window)
{
    if (window.ok())
        return true;
    state.SkipWithError(window.why().c_str());
    return false;
}
