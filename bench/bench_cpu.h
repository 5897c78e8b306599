// CPU time as the benchmarks read it, to split a run's CPU between the
// main thread and the process's other threads (the GL driver's).
#pragma once

#include <time.h>

// Seconds of CPU counted by `clock`: CLOCK_PROCESS_CPUTIME_ID for every
// thread of the process, CLOCK_THREAD_CPUTIME_ID for the calling thread.
inline double bench_cpu_seconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
