// Threads, locks and queues over platform/plat_thread.
#include "core/hl_thread.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <new>

#include "core/hl_alert.h"
#include "core/hl_log.h"
#include "platform/plat_thread.h"

// How long a join waits for its thread.
static constexpr int utl_join_timeout_ms = 5000;

// The wait result logged for a join that timed out.
static constexpr int utl_wait_timeout_code = 258;
// UTL_thread_join hands back the platform layer's exit code unchanged, so the two constants must
// be equal; a mismatch stops the build.
static_assert(UTL_THREAD_STILL_ACTIVE == PLAT_THREAD_STILL_ACTIVE);

int UTL_thread_id()
{
    return PLAT_thread_id();
}

int UTL_cpu_count()
{
    return PLAT_cpu_count();
}

void UTL_thread_create(int (*entry)(void*), void* arg, UTL_thread_handle* handle,
                       int* id, UTL_thread_handle* wait)
{
    PLAT_thread* t = nullptr;
    int tid = 0;
    int err = PLAT_thread_start(entry, arg, &t, &tid);
    *handle = t;
    *wait = t;
    if (id)
        *id = tid;
    // The handles and the id are written before the alert is raised. The error number is formatted
    // as a double, so 11 reads "err=11.000000".
    if (err != 0) {
        char code[64];
        std::snprintf(code, sizeof code, "err=%f", double(err));
        ZAZIZU_alert(0, "\"CreateThread\" OS error", code, "", "", t_crash, "UTL_thread", 115);
    }
}

int UTL_thread_join(UTL_thread_handle* handle, UTL_thread_handle* wait, bool* ended)
{
    assert(handle && wait && *handle == *wait && "join takes the handles of one thread");
    int code = UTL_THREAD_STILL_ACTIVE;
    int err = 0;
    // A null handle never reaches the platform layer. It counts as a failed wait: the error is
    // logged, `ended` becomes false and the result stays UTL_THREAD_STILL_ACTIVE.
    if (*wait)
        err = PLAT_thread_join(*wait, utl_join_timeout_ms, &code);
    else
        err = EINVAL;
    if (err != 0) {
        HL_log << "Wait on thread for cleanup failed with "
               << (err == ETIMEDOUT ? utl_wait_timeout_code : err) << ".\n";
        HL_log.flush();
    }
    // Set before the handles are cleared. The handles become null even after a failed wait, so a
    // thread gets one join and no retry.
    if (ended)
        *ended = err == 0;
    *handle = nullptr;
    *wait = nullptr;
    return code;
}

bool UTL_thread_join_all(UTL_thread_handle* handles, UTL_thread_handle* waits, int count)
{
    bool all = true;
    for (int i = 0; i < count; ++i) {
        bool ended = true;
        // Null entries are skipped here because UTL_thread_join would report them as failures;
        // `ended` then keeps its true.
        if (handles[i])
            UTL_thread_join(&handles[i], &waits[i], &ended);
        // The join has already run at this point, so one failure does not keep the later threads
        // from being joined. Each wait has its own limit: three stuck threads take about 15 s.
        all = all && ended;
    }
    return all;
}

void UTL_thread_exit(int code)
{
    PLAT_thread_exit(code);
}

// The std::recursive_mutex inside UTL_mutex is constructed and destroyed with it, so neither call
// has work to do.
void UTL_mutex_init(UTL_mutex*) {}

void UTL_mutex_destroy(UTL_mutex*) {}

void UTL_mutex_lock(UTL_mutex* m)
{
    m->m.lock();
}

void UTL_mutex_unlock(UTL_mutex* m)
{
    m->m.unlock();
}

void UTL_sem_create(UTL_sem** out, int initial)
{
    // A failed allocation and a failed operating-system semaphore both end as null in *out, with
    // nothing left allocated.
    UTL_sem* s = new (std::nothrow) UTL_sem;
    if (s) {
        s->count.store(initial);
        s->os_sem = PLAT_sem_create();
        if (!s->os_sem) {
            delete s;
            s = nullptr;
        }
    }
    *out = s;
}

void UTL_sem_destroy(UTL_sem* s)
{
    if (!s)
        return;
    PLAT_sem_destroy(s->os_sem);
    delete s;
}

void UTL_sem_signal(UTL_sem* s)
{
    // A negative old count means a waiter has registered and needs a post: -2 becomes -1 and one
    // thread wakes. From 0 the count becomes 1 and the unit simply stays there for the next wait.
    if (s->count.fetch_add(1, std::memory_order_acq_rel) < 0)
        PLAT_sem_post(s->os_sem);
}

// Gives back a unit taken by a wait that timed out. False when a signal got
// there first (it released os_sem for this waiter, which must consume it).
static bool utl_sem_give_back(UTL_sem* s)
{
    int c = s->count.load(std::memory_order_acquire);
    while (c < 0) {
        // A failed exchange reloads `c`, so the loop tests the sign again before each attempt.
        if (s->count.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

bool UTL_sem_wait(UTL_sem* s, int timeout_ms)
{
    // The poll lowers only a positive count, so it never registers as a waiter and never owes a
    // give-back.
    if (timeout_ms == 0) {
        int c = s->count.load(std::memory_order_acquire);
        while (c > 0) {
            if (s->count.compare_exchange_weak(c, c - 1, std::memory_order_acq_rel))
                return true;
        }
        return false;
    }
    // Taking from 1 leaves 0 and succeeds at once. Taking from 0 leaves -1, which registers this
    // thread as a waiter before it blocks, so a signal arriving in between still posts.
    if (s->count.fetch_sub(1, std::memory_order_acq_rel) > 0)
        return true;
    if (timeout_ms < 0) {
        UTL_sem_os_wait(s, -1);
        return true;
    }
    if (UTL_sem_os_wait(s, timeout_ms))
        return true;
    // After a time-out the registration is undone, for example -1 back to 0.
    if (utl_sem_give_back(s))
        return false;
    // A signal has already counted this thread as served and posts for it. That post must be
    // consumed, or it would wake a later waiter that has no unit.
    UTL_sem_os_wait(s, -1);
    return true;
}

bool UTL_sem_os_wait(UTL_sem* s, int timeout_ms)
{
    int err = PLAT_sem_wait(s->os_sem, timeout_ms < 0 ? -1 : timeout_ms);
    if (err != 0)
        std::printf("WaitForSingleObject: %d\n", err);
    if (timeout_ms < 0)
        return true;
    return err != ETIMEDOUT;
}

UTL_queue* UTL_queue_create()
{
    UTL_queue* q = new UTL_queue;
    UTL_sem_create(&q->items, 0);
    if (!q->items)
        throw std::bad_alloc();
    return q;
}

void UTL_queue_destroy(UTL_queue* q)
{
    if (!q)
        return;
    UTL_sem_destroy(q->items);
    delete q;
}

void UTL_queue_push(UTL_queue* q, void* item)
{
    UTL_mutex_lock(&q->lock);
    q->list.push_back(item);
    UTL_mutex_unlock(&q->lock);
    // Signalled only once the item is in the list and the lock is free, so a woken thread can find
    // it.
    UTL_sem_signal(q->items);
}

void UTL_queue_insert(UTL_queue* q, void* const* items, int count, bool at_front)
{
    if (count <= 0)
        return;
    // One lock covers the whole batch, so no other thread's items land inside it: A, B put in
    // front of C gives A, B, C. Each item then needs its own unit, two signals here.
    UTL_mutex_lock(&q->lock);
    if (at_front)
        q->list.insert(q->list.begin(), items, items + count);
    else
        q->list.insert(q->list.end(), items, items + count);
    UTL_mutex_unlock(&q->lock);
    for (int i = 0; i < count; ++i)
        UTL_sem_signal(q->items);
}

void* UTL_queue_pop(UTL_queue* q, int timeout_ms)
{
    for (;;) {
        // The unit is taken before the lock, so a blocked consumer does not keep producers out.
        // Null can also be a queued item, so the result alone does not tell it from a time-out.
        if (!UTL_sem_wait(q->items, timeout_ms))
            return nullptr;
        UTL_mutex_lock(&q->lock);
        if (!q->list.empty()) {
            void* item = q->list.front();
            q->list.pop_front();
            UTL_mutex_unlock(&q->lock);
            return item;
        }
        UTL_mutex_unlock(&q->lock);
        // A unit was taken but the list was empty. Only an unlimited wait tries again; a bounded
        // one returns, so its time-out is not started afresh.
        if (timeout_ms >= 0)
            return nullptr;
    }
}
