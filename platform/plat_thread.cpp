// POSIX threads and semaphores behind platform/plat_thread.h.
#include "platform/plat_thread.h"

#include "platform/plat_crash.h"
#include "platform/plat_signals_local.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include <SDL2/SDL_thread.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

struct PLAT_thread {
    pthread_t tid{};                  // the pthread, joined or detached once
    int (*entry)(void*) = nullptr;    // what the thread runs
    void* arg = nullptr;              // passed to entry
    int id = 0;                       // the thread's id (PLAT_thread_id)
    std::mutex lock;                  // guards exit_code and ended
    std::condition_variable end_cv;   // signalled once ended is set
    int exit_code = PLAT_THREAD_STILL_ACTIVE;
    bool ended = false;               // the entry has returned or exited
    std::atomic<int> refs{2};         // the thread and its owner
};

struct PLAT_sem {
    std::mutex lock;                  // guards units
    std::condition_variable posted;   // signalled, under the lock, by each post
    unsigned units = 0;               // posts not yet taken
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
        {
            std::lock_guard<std::mutex> hold(t->lock);
            t->exit_code = code;
            t->ended = true;
        }
        t->end_cv.notify_all();
        plat_release(t);
    }
};

// The code given to PLAT_thread_exit, read while the thread unwinds.
static thread_local int plat_exit_value = 0;
// Thread ids are ours, handed out once per thread: 0 is never used.
static std::atomic<int> plat_next_id{1};
static thread_local int plat_id = 0;

// Each thread gets a stack of its own for the crash filter, so that a
// thread whose stack overflows still has room to write its crash log.
struct plat_alt_stack {
    void* stack = PLAT_crash_stack_attach();
    ~plat_alt_stack() { PLAT_crash_stack_detach(stack); }
};

// SDL keeps per-thread data (its error text, the current GL context) for
// any thread that calls it and frees it only for threads it started itself:
// a thread of ours frees it when it ends.
struct plat_sdl_thread_data {
    ~plat_sdl_thread_data() { SDL_TLSCleanup(); }
};

static void* plat_trampoline(void* p)
{
    plat_sdl_thread_data sdl_data;
    plat_alt_stack alt_stack;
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

int PLAT_thread_start(int (*entry)(void*), void* arg, PLAT_thread** out, int* out_id)
{
    *out = nullptr;
    PLAT_thread* t = new (std::nothrow) PLAT_thread;
    if (!t)
        return ENOMEM;
    t->entry = entry;
    t->arg = arg;
    t->id = plat_next_id.fetch_add(1);
    // The thread starts with the close signals blocked: the main thread takes them.
    sigset_t saved;
    plat_block_close_signals(&saved);
    int err = pthread_create(&t->tid, nullptr, plat_trampoline, t);
    plat_restore_signal_mask(saved);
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
    int code = PLAT_THREAD_STILL_ACTIVE;
    if (pthread_equal(t->tid, pthread_self())) {
        err = EDEADLK;                // a thread never waits for itself
    } else {
        std::unique_lock<std::mutex> hold(t->lock);
        const bool ended = timeout_ms < 0
            ? (t->end_cv.wait(hold, [t] { return t->ended; }), true)
            : t->end_cv.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                                 [t] { return t->ended; });
        code = t->exit_code;
        err = ended ? 0 : ETIMEDOUT;
    }
    // An ended thread is past its entry: the join only waits for its exit.
    err = err == 0 ? pthread_join(t->tid, nullptr) : (pthread_detach(t->tid), err);
    if (exit_code)
        *exit_code = err == 0 ? code : PLAT_THREAD_STILL_ACTIVE;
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
    return new (std::nothrow) PLAT_sem;
}

void PLAT_sem_destroy(PLAT_sem* s)
{
    delete s;
}

int PLAT_sem_post(PLAT_sem* s)
{
    // Notified under the lock, so a woken waiter that frees the semaphore
    // cannot do so before this call is done with it.
    std::lock_guard<std::mutex> hold(s->lock);
    ++s->units;
    s->posted.notify_one();
    return 0;
}

int PLAT_sem_wait(PLAT_sem* s, int timeout_ms)
{
    std::unique_lock<std::mutex> hold(s->lock);
    auto available = [s] { return s->units > 0; };
    if (timeout_ms < 0)
        s->posted.wait(hold, available);
    else if (!s->posted.wait_for(hold, std::chrono::milliseconds(timeout_ms), available))
        return ETIMEDOUT;
    --s->units;
    return 0;
}
