// Operating-system threads and semaphores for the thread layer (core/hl_thread).
// A PLAT_thread is shared by the started thread and its owner; whichever of
// the two lets go last frees it, so an owner that gives up waiting never
// frees a record the thread still writes. Time-outs are int milliseconds:
// -1 waits without limit, 0 never blocks. Results are 0 or an errno value.
#pragma once

struct PLAT_thread;
struct PLAT_sem;

// Exit code reported for a thread that was still running when its join gave up.
constexpr int PLAT_THREAD_STILL_ACTIVE = 259;

// Starts entry(arg) on a new thread with the default stack size. On success
// writes the record and the thread's id and returns 0; else writes null.
int PLAT_thread_start(int (*entry)(void*), void* arg, PLAT_thread** out, int* out_id);

// Waits at most timeout_ms for the thread to end and lets go of the record in
// every case. Writes the exit code (PLAT_THREAD_STILL_ACTIVE when it still
// runs). Returns 0 when the thread ended, ETIMEDOUT or another errno value.
int PLAT_thread_join(PLAT_thread* thread, int timeout_ms, int* exit_code);

// Ends the calling thread with the code. A thread not started by
// PLAT_thread_start reports no code to anybody.
[[noreturn]] void PLAT_thread_exit(int code);

int PLAT_thread_id();   // the calling thread's id: unique in the process, never 0
int PLAT_cpu_count();   // processors online, at least 1

// Binds the calling thread to the first processor; writes the previous mask
// (its first 64 processors). Returns 0 or an errno value.
int PLAT_lock_to_first_cpu(unsigned long long* previous_mask);

// A counting semaphore starting at 0 (a lock and a condition). Null when it
// cannot be made. A waiter woken by a post may destroy it at once.
PLAT_sem* PLAT_sem_create();
void PLAT_sem_destroy(PLAT_sem* sem);
int PLAT_sem_post(PLAT_sem* sem);   // adds one unit; returns 0 or errno
// Takes one unit, waiting as the time-out says. Returns 0 or ETIMEDOUT.
int PLAT_sem_wait(PLAT_sem* sem, int timeout_ms);
