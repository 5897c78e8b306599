// POSIX threads and semaphores behind platform/plat_thread.h.
#include "platform/plat_thread.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <unistd.h>

struct PLAT_thread {
    pthread_t tid{};                  // the pthread, joined or detached once
    int (*entry)(void*) = nullptr;    // what the thread runs
    void* arg = nullptr;              // passed to entry
    int id = 0;                       // the thread's id (PLAT_thread_id)
    std::atomic<int> exit_code{PLAT_THREAD_STILL_ACTIVE};  // set as the thread ends
    std::atomic<int> refs{2};         // the thread and its owner
};

struct PLAT_sem {
    sem_t sem;                        // the kernel-assisted counter
};

// The record of the thread that runs, for PLAT_thread_exit.

static void plat_release(PLAT_thread* t)
{
    if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete t;
}

// Runs when the thread ends, by return or by PLAT_thread_exit (which unwinds).
struct plat_thread_end {
    PLAT_thread* t;
    int code = PLAT_THREAD_STILL_ACTIVE;
    ~plat_thread_end()
    {
        t->exit_code.store(code, std::memory_order_release);
        plat_release(t);
    }
};

// The code given to PLAT_thread_exit, read while the thread unwinds.
static thread_local int plat_exit_value = 0;
// Thread ids are ours, handed out once per thread: 0 is never used.
static std::atomic<int> plat_next_id{1};
static thread_local int plat_id = 0;

static void* plat_trampoline(void* p)
{
    PLAT_thread* t = static_cast<PLAT_thread*>(p);
    plat_id = t->id;
    plat_thread_end end{t};
    plat_exit_value = 0;
    try {
        end.code = t->entry(t->arg);
    } catch (...) {
        end.code = plat_exit_value;   // forced unwind of PLAT_thread_exit
        throw;
    }
    return nullptr;
}

static timespec plat_deadline(int timeout_ms)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += timeout_ms / 1000;
    ts.tv_nsec += long(timeout_ms % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

int PLAT_thread_start(int (*entry)(void*), void* arg, PLAT_thread** out, int* out_id)
{
    *out = nullptr;
    PLAT_thread* t = new (std::nothrow) PLAT_thread;
    if (!t)
        return ENOMEM;
    t->entry = entry;
    t->arg = arg;
    t->id = plat_next_id.fetch_add(1);
    int err = pthread_create(&t->tid, nullptr, plat_trampoline, t);
    if (err != 0) {
        delete t;
        return err;
    }
    *out = t;
    if (out_id)
        *out_id = t->id;
    return 0;
}

int PLAT_thread_join(PLAT_thread* t, int timeout_ms, int* exit_code)
{
    int err = 0;
    if (timeout_ms < 0) {
        err = pthread_join(t->tid, nullptr);
    } else {
        timespec until = plat_deadline(timeout_ms);
        err = pthread_clockjoin_np(t->tid, nullptr, CLOCK_MONOTONIC, &until);
    }
    if (err != 0)
        pthread_detach(t->tid);       // it frees itself when it ends
    if (exit_code)
        *exit_code = err == 0 ? t->exit_code.load(std::memory_order_acquire)
                              : PLAT_THREAD_STILL_ACTIVE;
    plat_release(t);
    return err;
}

void PLAT_thread_exit(int code)
{
    plat_exit_value = code;
    pthread_exit(nullptr);
}

int PLAT_thread_id()
{
    if (plat_id == 0)
        plat_id = plat_next_id.fetch_add(1);
    return plat_id;
}

int PLAT_cpu_count()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : int(n);
}

int PLAT_lock_to_first_cpu(unsigned long long* previous_mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return errno;
    unsigned long long mask = 0;
    for (int i = 0; i < 64; ++i)
        if (CPU_ISSET(i, &set))
            mask |= 1ULL << i;
    *previous_mask = mask;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0 ? 0 : errno;
}

PLAT_sem* PLAT_sem_create()
{
    PLAT_sem* s = new (std::nothrow) PLAT_sem;
    if (s && sem_init(&s->sem, 0, 0) != 0) {
        delete s;
        s = nullptr;
    }
    return s;
}

void PLAT_sem_destroy(PLAT_sem* s)
{
    if (!s)
        return;
    sem_destroy(&s->sem);
    delete s;
}

int PLAT_sem_post(PLAT_sem* s)
{
    return sem_post(&s->sem) == 0 ? 0 : errno;
}

int PLAT_sem_wait(PLAT_sem* s, int timeout_ms)
{
    timespec until{};
    if (timeout_ms >= 0)
        until = plat_deadline(timeout_ms);
    for (;;) {
        int r = 0;
        if (timeout_ms < 0)
            r = sem_wait(&s->sem);
        else if (timeout_ms == 0)
            r = sem_trywait(&s->sem);
        else
            r = sem_clockwait(&s->sem, CLOCK_MONOTONIC, &until);
        if (r == 0)
            return 0;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? ETIMEDOUT : errno;
    }
}
