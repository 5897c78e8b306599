// Preload library for tests that run a program of ours: its monotonic clock
// runs VOL_CLOCK_SPEED times as fast as the real one from the first reading
// on (1 when unset), so rests and time-outs of tens of seconds pass in a few.
// Timed waits against that clock get their deadlines turned back into real
// time, and the time-outs of socket waits are shortened by the same factor,
// so they last what the program meant. Only CLOCK_MONOTONIC changes:
// it is the program's one clock. Loaded with LD_PRELOAD (install_run.h).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <time.h>

typedef int (*gettime_fn)(clockid_t, struct timespec*);
typedef int (*clockwait_fn)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
typedef int (*ppoll_fn)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);

static gettime_fn real_gettime;
static clockwait_fn real_clockwait;
static ppoll_fn real_ppoll;
static double speed = 1.0;
static long long start_ns;   // real monotonic nanoseconds at the first reading
static pthread_once_t once = PTHREAD_ONCE_INIT;

static long long to_ns(const struct timespec* t)
{
    return (long long)t->tv_sec * 1000000000LL + t->tv_nsec;
}

static struct timespec from_ns(long long ns)
{
    struct timespec t;
    t.tv_sec = ns / 1000000000LL;
    t.tv_nsec = ns % 1000000000LL;
    return t;
}

static void fast_clock_start(void)
{
    real_gettime = (gettime_fn)dlsym(RTLD_NEXT, "clock_gettime");
    real_clockwait = (clockwait_fn)dlsym(RTLD_NEXT, "pthread_cond_clockwait");
    real_ppoll = (ppoll_fn)dlsym(RTLD_NEXT, "ppoll");
    const char* text = getenv("VOL_CLOCK_SPEED");
    const double wanted = text ? atof(text) : 1.0;
    if (wanted > 0)
        speed = wanted;
    struct timespec now;
    real_gettime(CLOCK_MONOTONIC, &now);
    start_ns = to_ns(&now);
}

int clock_gettime(clockid_t id, struct timespec* tp)
{
    pthread_once(&once, fast_clock_start);
    const int r = real_gettime(id, tp);
    if (r == 0 && id == CLOCK_MONOTONIC)
        *tp = from_ns(start_ns + (long long)((double)(to_ns(tp) - start_ns) * speed));
    return r;
}

int pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t id,
                           const struct timespec* deadline)
{
    pthread_once(&once, fast_clock_start);
    if (id != CLOCK_MONOTONIC)
        return real_clockwait(cond, mutex, id, deadline);
    const long long fast = to_ns(deadline);
    const struct timespec real = from_ns(fast <= start_ns ? fast : start_ns + (long long)((double)(fast - start_ns) / speed));
    return real_clockwait(cond, mutex, id, &real);
}

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask)
{
    pthread_once(&once, fast_clock_start);
    if (!timeout)
        return real_ppoll(fds, count, timeout, mask);
    const struct timespec real = from_ns((long long)((double)to_ns(timeout) / speed));
    return real_ppoll(fds, count, &real, mask);
}
