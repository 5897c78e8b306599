// The thread layer: which thread is the main one, the two report queues that
// carry alerts from other threads to the main thread, thread start-up with
// an optional shared OpenGL context, the worker pool `UTL_threadpool` of
// `UTL_pool_task` objects, and asynchronous calls `THREAD_call` on it.
// Owns the THREAD_ globals below. `THREAD_init`, `THREAD_start_workers`,
// `THREAD_shutdown`, draining and the call operations run on the main thread.
#pragma once

#include <string>

#include "core/hl_thread.h"

// An error report carrying one alert between threads.
class exce_class {
public:
    exce_class(const std::string& l1, const std::string& l2, const std::string& l3,
               const std::string& l4, const char* source, int line_number, int alert_kind);
    exce_class(const exce_class&) = default;
    exce_class& operator=(const exce_class&) = default;
    virtual ~exce_class() = default;

    // Shows the report: as an alert on the main thread (or before the thread
    // layer is ready); elsewhere logs it, runs the full shut-down and exits 0.
    void report();
    void set_crash();   // the kind becomes t_crash

    std::string line1, line2, line3, line4;
    const char* file;   // bare module name, owned by the caller (a literal)
    int line;
    int kind;           // an HL_alert_kind
};

// The base of every task the worker pool runs.
class UTL_pool_task {
public:
    virtual ~UTL_pool_task() = default;
    // The task's work; worker is 1..n on a pool thread, -1 when run inline.
    // Non-zero: the pool deletes the task afterwards; 0: someone else owns it.
    virtual int run(int worker) = 0;
    virtual const char* name() const = 0;   // never called by the pool
};

// An asynchronous call of fn(arg). Owned by the caller of THREAD_call_start.
class THREAD_call : public UTL_pool_task {
public:
    THREAD_call(int (*fn)(void*), void* arg);
    ~THREAD_call() override;
    int run(int worker) override;   // result = fn(arg), then posts itself as done
    const char* name() const override;

    UTL_queue* completion;          // receives the call once it has run
    int (*function)(void*);
    void* argument;
    int result = 0;
};

// Worker pool: a fixed number of threads (possibly 0) sharing one task queue.
class UTL_threadpool {
public:
    explicit UTL_threadpool(int workers);
    // Stops and joins the workers behind every task already queued. A worker
    // that does not stop in time keeps its queue, which is then never freed.
    ~UTL_threadpool();
    UTL_threadpool(const UTL_threadpool&) = delete;
    UTL_threadpool& operator=(const UTL_threadpool&) = delete;

    // Queues the task at the front or the back; never runs it itself.
    void enqueue(UTL_pool_task* task, bool at_front);
    int worker_count() const;
    static int worker_main(void* start_record);

private:
    UTL_thread_handle* handles_ = nullptr;
    UTL_thread_handle* waits_ = nullptr;
    int* ids_ = nullptr;
    UTL_queue* tasks_ = nullptr;
    int count_ = 0;
};

// What the thread layer needs from the OpenGL window to give threads shared
// contexts. All null (no threaded OpenGL) until the graphics module sets them.
struct THREAD_gl_hooks {
    int (*threaded_gl)() = nullptr;           // capability: threaded OpenGL available
    void* (*main_context)() = nullptr;        // the main window's context, null if none
    void (*disable_threaded_gl)() = nullptr;  // switches threaded OpenGL off for the run
    int (*release_current)() = nullptr;       // no context current; 0 or an error code
    int (*make_main_current)() = nullptr;     // main context current again; 0 or a code
    int (*make_worker_context)() = nullptr;   // a context of its own for this thread; 1 ok
};
extern THREAD_gl_hooks THREAD_gl;

extern int THREAD_main_id;              // 0 until THREAD_init
extern int THREAD_ready_flag;           // 1 from THREAD_init to THREAD_shutdown
extern UTL_queue* THREAD_info_queue;    // t_info reports (exce_class copies)
extern UTL_queue* THREAD_fatal_queue;   // t_quit and t_crash reports
extern UTL_threadpool* THREAD_pool;     // null outside start_workers..shutdown
extern UTL_queue* THREAD_spare_queue;   // made and destroyed with the pool; unused

bool THREAD_is_main();   // the caller is the main thread
int THREAD_ready();      // THREAD_ready_flag

// Locks the main thread to the first processor under "--lock_main_thread",
// records the main thread and creates the report queues.
void THREAD_init();
// Logs the processor count and creates the pool (see THREAD_worker_count).
void THREAD_start_workers();
// Destroys the pool and the queues (waiting reports are dropped unseen).
void THREAD_shutdown();

// Workers for `cpus` processors: "--num_workers" k (value text `value`, read
// as a decimal integer) asks for k, else cpus - 1; at least 1. 0 without
// threaded OpenGL.
int THREAD_worker_count(int cpus, bool has_num_workers, const std::string& value,
                        bool threaded_gl);

// Starts entry(arg) and returns once the thread runs (with its own shared
// OpenGL context when `share` and threaded OpenGL allow).
void THREAD_create(int (*entry)(void*), void* arg, UTL_thread_handle* handle, int* id,
                   UTL_thread_handle* wait, int share);

// Queues a heap copy: t_info on the information queue, t_quit and t_crash on
// the fatal queue (then a thread other than the main one ends with code 0);
// other kinds are dropped.
void THREAD_post_report(const exce_class& report);
// Shows every fatal report, then (flag non-zero) every information report.
void THREAD_drain_reports(int include_info);

// Starts an asynchronous call; without workers it has run on return.
THREAD_call* THREAD_call_start(int (*fn)(void*), void* arg);
// True when the call has completed (consumes the completion message).
bool THREAD_call_wait(THREAD_call* call, int timeout_ms);
// The call's result; deletes the call. Only after a true THREAD_call_wait.
int THREAD_call_finish(THREAD_call* call);
