// Threads, locks and queues: starting and joining threads, the recursive
// mutex, a counting semaphore whose uncontended paths stay out of the
// kernel, and `UTL_queue`, a queue of pointers that never owns its items.
// Owners create and destroy queues and semaphores, and stop every thread
// that uses one before destroying it. Time-outs are int milliseconds:
// -1 waits without limit, 0 never blocks, n > 0 waits at most n ms.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>

struct PLAT_thread;
struct PLAT_sem;

// A started thread, as UTL_thread_create hands it out (handle and wait
// handle are the same record); null when there is none.
using UTL_thread_handle = PLAT_thread*;

// The join's exit code of a thread that was still running after 5000 ms.
constexpr int UTL_THREAD_STILL_ACTIVE = 259;   // as PLAT_THREAD_STILL_ACTIVE

// A recursive lock: the owner may enter again; each lock is matched by an unlock.
struct UTL_mutex {
    std::recursive_mutex m;
};

// Counting semaphore. count > 0: units to take without blocking; count < 0:
// minus the number of threads blocked (or about to block) on os_sem.
struct UTL_sem {
    std::atomic<int> count{0};
    PLAT_sem* os_sem = nullptr;   // released only to wake a blocked thread
};

// Queue of untyped pointers; a null pointer is a legal item.
struct UTL_queue {
    UTL_mutex lock;               // guards list
    UTL_sem* items = nullptr;     // follows the items not yet promised to a waiter
    std::deque<void*> list;       // taken from the front
};

int UTL_thread_id();    // the calling thread's id (never 0)
int UTL_cpu_count();    // processors the system reports, at least 1

// Starts entry(arg) at once. Writes the handle, the id and the wait handle.
// When no thread can be started it raises the fatal t_crash alert; the
// handles written are then null.
void UTL_thread_create(int (*entry)(void*), void* arg, UTL_thread_handle* handle,
                       int* id, UTL_thread_handle* wait);

// Waits at most 5000 ms for the thread, then closes the handle (both are
// set to null) and returns the exit code, UTL_THREAD_STILL_ACTIVE when it
// still runs; a thread left running is not stopped. A failed wait is logged.
// `ended`, when given, tells whether the thread has ended.
int UTL_thread_join(UTL_thread_handle* handle, UTL_thread_handle* wait, bool* ended = nullptr);

// Joins `count` threads in turn (as UTL_thread_join; null handles count as
// ended). True when every one has ended.
bool UTL_thread_join_all(UTL_thread_handle* handles, UTL_thread_handle* waits, int count);

// Ends the calling thread with the code; does not return.
[[noreturn]] void UTL_thread_exit(int code);

// Part of the mutex interface; nothing in this program calls them.
void UTL_mutex_init(UTL_mutex* m);
void UTL_mutex_destroy(UTL_mutex* m);
void UTL_mutex_lock(UTL_mutex* m);
void UTL_mutex_unlock(UTL_mutex* m);

// Allocates a semaphore with the initial count into *out (null on failure).
void UTL_sem_create(UTL_sem** out, int initial);
void UTL_sem_destroy(UTL_sem* sem);
void UTL_sem_signal(UTL_sem* sem);               // adds one unit; never blocks
bool UTL_sem_wait(UTL_sem* sem, int timeout_ms); // true when a unit was taken
// Waits on the operating-system semaphore alone; true unless it timed out.
// A wait that does not succeed prints "WaitForSingleObject: %d\n" (the error
// number) to standard output.
bool UTL_sem_os_wait(UTL_sem* sem, int timeout_ms);

UTL_queue* UTL_queue_create();
// Frees the queue and its list, not the items. Nobody may use it any more.
void UTL_queue_destroy(UTL_queue* q);
void UTL_queue_push(UTL_queue* q, void* item);   // at the back; never blocks
// Inserts the items in array order before the first item (at_front) or after
// the last; never blocks.
void UTL_queue_insert(UTL_queue* q, void* const* items, int count, bool at_front);
// Takes the front item; null when nothing could be taken in time.
void* UTL_queue_pop(UTL_queue* q, int timeout_ms);
