// The thread layer over core/hl_thread: reports, thread start-up, the worker
// pool and asynchronous calls.
#include "core/thread_pool.h"

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>

#include "core/hl_alert.h"
#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_quit.h"
#include "core/hl_utils.h"
#include "platform/plat_thread.h"

// Starts threads, runs tasks on a pool of workers and brings errors from those threads back to the
// main thread. THREAD_init must come first, as it records the calling thread as the main one and
// makes the report queues; THREAD_start_workers then builds the pool, and THREAD_shutdown takes
// the pool down before the queues. Threads begin in thread_entry, which turns an escaped exception
// into a report on the fatal queue, shown when the main thread drains reports or waits for a call.
// A THREAD_call goes to a worker through the pool's queue and comes back through its own
// completion queue.
THREAD_gl_hooks THREAD_gl;

int THREAD_main_id = 0;
int THREAD_ready_flag = 0;
UTL_queue* THREAD_info_queue = nullptr;
UTL_queue* THREAD_fatal_queue = nullptr;
UTL_threadpool* THREAD_pool = nullptr;
UTL_queue* THREAD_spare_queue = nullptr;

// Built by THREAD_create on its stack; lives until the start message.
struct THREAD_start_record {
    int (*entry)(void*);
    void* arg;
    UTL_queue* start;       // the new thread pushes null here once it runs
    int share;              // cleared by the thread when it gets no context
    // Filled and tested by THREAD_create; thread_entry does not read it.
    void* main_context;     // the main window's context, null when none
};

// Handed to each pool worker on the heap; the worker frees it.
struct thread_worker_record {
    UTL_queue* tasks;       // the pool's task queue (the pool itself is not touched)
    int number;             // 1..n
};

static bool thread_gl_available()
{
    // A hook that is not set counts as no threaded OpenGL, so before the hooks are filled in
    // threads get no context and the pool gets no workers.
    return THREAD_gl.threaded_gl && THREAD_gl.threaded_gl() != 0;
}

static void thread_disable_gl()
{
    if (THREAD_gl.disable_threaded_gl)
        THREAD_gl.disable_threaded_gl();
}

// Deletes every report left in a queue without showing it.
static void thread_drop_reports(UTL_queue* q)
{
    while (void* p = UTL_queue_pop(q, 0))
        delete static_cast<exce_class*>(p);
}

static void thread_show_queue(UTL_queue* q)
{
    if (!q)
        return;
    // The report leaves the queue before it is shown, so a drain that starts while the alert is up
    // cannot show it a second time.
    while (void* p = UTL_queue_pop(q, 0)) {
        exce_class* report = static_cast<exce_class*>(p);
        report->report();
        delete report;
    }
}

// The forced unwind of a thread that ends itself is caught by reference to
// an object the checker cannot see; that catch is exempt from its null test.
__attribute__((no_sanitize("null"))) static int thread_entry(void* p)
{
    THREAD_start_record* rec = static_cast<THREAD_start_record*>(p);
    // The context has to be made before the start message: THREAD_create reads share once that
    // message arrives, and it keeps the main context released until then.
    if (rec->share && !(THREAD_gl.make_worker_context && THREAD_gl.make_worker_context() == 1))
        rec->share = 0;
    // Copied out before the push, because the record is on the creator's stack and may be gone
    // right after it.
    int (*entry)(void*) = rec->entry;
    void* arg = rec->arg;
    UTL_queue_push(rec->start, nullptr);   // rec belongs to the creator from here
    try {
        return entry(arg);
    } catch (abi::__forced_unwind&) {
        // The runtime requires a forced unwind to go on; if the catch-all below swallowed it, the
        // process would be aborted.
        throw;                              // the thread is ending itself
    } catch (exce_class& report) {
        // Whatever kind was thrown, it is fatal by now. Without this a t_info report would land in
        // the information queue and other kinds could be dropped.
        report.set_crash();
        THREAD_post_report(report);
    } catch (std::exception& e) {
        THREAD_post_report(exce_class("Caught an unhandled C++ exception", e.what(), "", "",
                                      "HL_THREAD", 249, t_crash));
    } catch (...) {
        THREAD_post_report(exce_class("Caught an unhandled unknown exception", "", "", "",
                                      "HL_THREAD", 251, t_crash));
    }
    return 0;
}

// ---------------------------------------------------------------- exce_class

exce_class::exce_class(const std::string& l1, const std::string& l2, const std::string& l3,
                       const std::string& l4, const char* source, int line_number,
                       int alert_kind)
    : line1(l1), line2(l2), line3(l3), line4(l4), file(source), line(line_number),
      kind(alert_kind)
{
}

void exce_class::report()
{
    // Readiness is tested first because THREAD_main_id is still 0 before THREAD_init and cannot
    // tell the threads apart.
    if (!THREAD_ready() || THREAD_is_main()) {
        ZAZIZU_alert(0, line1, line2, line3, line4, kind, file, line);
        return;
    }
    HL_log << "EXCEPTION REPORTED FROM THREAD!!  File: " << (file ? file : "") << ", line "
           << line << ".\n"
           << line1 << "\n" << line2 << "\n" << line3 << "\n" << line4 << "\n";
    // Flushed before the shut-down starts, so that the text is written out whatever happens in
    // HL_quit.
    HL_log.flush();
    HL_quit_flag = 1;
    HL_quit(1);
    std::exit(0);
}

void exce_class::set_crash()
{
    kind = t_crash;
}

// --------------------------------------------------------------- THREAD_call

THREAD_call::THREAD_call(int (*fn)(void*), void* arg)
    : completion(UTL_queue_create()), function(fn), argument(arg)
{
}

THREAD_call::~THREAD_call()
{
    UTL_queue_destroy(completion);
}

int THREAD_call::run(int)
{
    // The result is stored before the push, so whoever pops the message finds it ready. If the
    // function throws, nothing is pushed, and on a pool thread the exception travels on to
    // thread_entry.
    result = function(argument);
    UTL_queue_push(completion, this);
    // Zero tells the worker not to delete the call, which belongs to the caller. No member may be
    // used after the push, since the owner may already have deleted the object.
    return 0;
}

const char* THREAD_call::name() const
{
    return "THREAD_call async call";
}

// ------------------------------------------------------------ UTL_threadpool

UTL_threadpool::UTL_threadpool(int workers)
    : tasks_(UTL_queue_create()), count_(workers < 0 ? 0 : workers)
{
    // The extra element keeps the arrays non-empty when there are no workers, and the empty
    // parentheses set the elements to zero.
    handles_ = new UTL_thread_handle[count_ + 1]();
    waits_ = new UTL_thread_handle[count_ + 1]();
    ids_ = new int[count_ + 1]();
    for (int i = 0; i < count_; ++i) {
        // The worker gets the queue and not the pool, because it may outlive the pool when the
        // join in the destructor fails.
        thread_worker_record* rec = new thread_worker_record{tasks_, i + 1};
        THREAD_create(&UTL_threadpool::worker_main, rec, &handles_[i], &ids_[i], &waits_[i], 1);
    }
}

UTL_threadpool::~UTL_threadpool()
{
    // A worker takes one null and stops, so three workers need three nulls. They go in at the
    // back, behind the tasks already waiting.
    for (int i = 0; i < count_; ++i)
        UTL_queue_push(tasks_, nullptr);
    // The queue may be destroyed only when the workers have ended, as one still running would go
    // on to pop from freed memory.
    if (UTL_thread_join_all(handles_, waits_, count_)) {
        UTL_queue_destroy(tasks_);
    } else {
        HL_log << "THREAD: a worker is still running; its task queue is kept.\n";
        HL_log.flush();
    }
    delete[] handles_;
    delete[] waits_;
    delete[] ids_;
}

// The task must not be null: a worker would take it for the stop message and end.
void UTL_threadpool::enqueue(UTL_pool_task* task, bool at_front)
{
    void* item = task;
    UTL_queue_insert(tasks_, &item, 1, at_front);
}

int UTL_threadpool::worker_count() const
{
    return count_;
}

int UTL_threadpool::worker_main(void* start_record)
{
    thread_worker_record* rec = static_cast<thread_worker_record*>(start_record);
    UTL_queue* tasks = rec->tasks;
    const int number = rec->number;
    delete rec;
    while (void* p = UTL_queue_pop(tasks, -1)) {
        UTL_pool_task* task = static_cast<UTL_pool_task*>(p);
        // After a zero return the task may already be gone, so it is not touched again here.
        if (task->run(number) != 0)
            delete task;
    }
    return 0;
}

// -------------------------------------------------------------- thread layer

bool THREAD_is_main()
{
    return UTL_thread_id() == THREAD_main_id;
}

int THREAD_ready()
{
    return THREAD_ready_flag;
}

void THREAD_init()
{
    if (CMD_has_option("--lock_main_thread")) {
        unsigned long long previous = 0;
        if (PLAT_lock_to_first_cpu(&previous) == 0) {
            HL_log << "Thread affinity was " << previous << " is now 1.\n";
        }
    }
    THREAD_main_id = UTL_thread_id();
    THREAD_info_queue = UTL_queue_create();
    THREAD_fatal_queue = UTL_queue_create();
    // Set last, so that the main thread's id and both queues exist by the time the layer reports
    // itself ready.
    THREAD_ready_flag = 1;
}

// Counts the main thread in and takes it off again: 8 processors give 7 workers, 1 gives 1, and an
// option value of 4 becomes 5 and then 4. The sum is done in long long so that adding 1 to INT_MAX
// does not overflow before the result is capped. Without threaded OpenGL the option has no effect.
int THREAD_worker_count(int cpus, bool has_num_workers, const std::string& value,
                        bool threaded_gl)
{
    long long n = cpus;
    if (has_num_workers)
        n = static_cast<long long>(HL_text_to_int(value)) + 1;
    if (!threaded_gl)
        return 0;
    return n - 1 < 1 ? 1 : int(n - 1 > INT_MAX ? INT_MAX : n - 1);
}

void THREAD_start_workers()
{
    const int cpus = UTL_cpu_count();
    HL_log << "CPU count        : " << cpus << "\n";
    const int workers = THREAD_worker_count(cpus, CMD_has_option("--num_workers"),
                                            CMD_option_value("--num_workers"),
                                            thread_gl_available());
    // A pool object is made even for 0 workers; THREAD_call_start and THREAD_call_wait ask it for
    // its count. The OpenGL hooks must be set by now, since they decide that count.
    THREAD_pool = new UTL_threadpool(workers);
    THREAD_spare_queue = UTL_queue_create();
}

void THREAD_shutdown()
{
    // The pool goes first: its workers still finish the queued tasks and may post reports, which
    // needs the report queues.
    if (THREAD_pool) {
        delete THREAD_pool;
        THREAD_pool = nullptr;
    }
    UTL_queue_destroy(THREAD_spare_queue);
    THREAD_spare_queue = nullptr;
    UTL_queue* queues[2] = {THREAD_info_queue, THREAD_fatal_queue};
    // Both globals are cleared before the queues are destroyed, so THREAD_post_report sees null
    // and shows a report directly.
    THREAD_info_queue = nullptr;
    THREAD_fatal_queue = nullptr;
    for (UTL_queue* q : queues) {
        if (q) {
            thread_drop_reports(q);
            UTL_queue_destroy(q);
        }
    }
    THREAD_ready_flag = 0;
    HL_log << "Clean exit from threads.\n";
}

void THREAD_create(int (*entry)(void*), void* arg, UTL_thread_handle* handle, int* id,
                   UTL_thread_handle* wait, int share)
{
    if (!thread_gl_available())
        share = 0;
    THREAD_start_record rec{entry, arg, nullptr, share, nullptr};
    if (share) {
        rec.main_context = THREAD_gl.main_context ? THREAD_gl.main_context() : nullptr;
        if (!rec.main_context) {
            // Without a main context there is nothing to share, so the thread starts without one
            // and threaded OpenGL is switched off.
            share = 0;
            rec.share = 0;
            thread_disable_gl();
        }
    }
    rec.start = UTL_queue_create();
    // The main context is released while the new thread makes its own and is made current again at
    // the end, so a shared start has to be called from the thread that holds it.
    if (share && THREAD_gl.release_current) {
        int err = THREAD_gl.release_current();
        if (err != 0)
            HL_log << "Failed to release GL context from main thread: " << err << "\n";
    }
    UTL_thread_create(thread_entry, &rec, handle, id, wait);
    // If no thread was created, no start message will come and an endless wait would hang.
    // Otherwise the wait also keeps rec alive while the new thread reads it.
    if (*handle)
        UTL_queue_pop(rec.start, -1);
    UTL_queue_destroy(rec.start);
    // The local share is what was asked for, and rec.share is what the thread achieved.
    if (share && !rec.share)
        thread_disable_gl();
    if (share && THREAD_gl.make_main_current) {
        int err = THREAD_gl.make_main_current();
        if (err != 0)
            HL_log << "THREAD: could not make the main GL context current again: " << err << "\n";
    }
}

void THREAD_post_report(const exce_class& report)
{
    if (!THREAD_info_queue || !THREAD_fatal_queue) {
        exce_class(report).report();   // the layer is down: shown directly
        return;
    }
    if (report.kind == t_info) {
        // Queued as a copy, because the caller's report may be a temporary or an exception object
        // that is gone before the main thread looks.
        UTL_queue_push(THREAD_info_queue, new exce_class(report));
        return;
    }
    if (report.kind != t_quit && report.kind != t_crash)
        return;
    UTL_queue_push(THREAD_fatal_queue, new exce_class(report));
    // The main thread must carry on, as it is the one that shows the queue.
    if (!THREAD_is_main())
        UTL_thread_exit(0);
}

void THREAD_drain_reports(int include_info)
{
    thread_show_queue(THREAD_fatal_queue);
    if (include_info)
        thread_show_queue(THREAD_info_queue);
}

THREAD_call* THREAD_call_start(int (*fn)(void*), void* arg)
{
    assert(THREAD_pool && "calls run only while the worker pool exists");
    THREAD_call* call = new THREAD_call(fn, arg);
    // Without workers nobody would take the task from the queue, so it runs here before the
    // function returns. With workers it goes ahead of the tasks already waiting.
    if (THREAD_pool->worker_count() == 0)
        call->run(-1);
    else
        THREAD_pool->enqueue(call, true);
    return call;
}

bool THREAD_call_wait(THREAD_call* call, int timeout_ms)
{
    // Fatal reports are shown before the wait, which may block, and again after it for those that
    // arrived meanwhile.
    thread_show_queue(THREAD_fatal_queue);
    if (THREAD_pool->worker_count() == 0)
        return true;
    // A call posts one message and this takes it, so with workers a second wait after a true
    // result finds nothing.
    bool done = UTL_queue_pop(call->completion, timeout_ms) != nullptr;
    thread_show_queue(THREAD_fatal_queue);
    return done;
}

int THREAD_call_finish(THREAD_call* call)
{
    thread_show_queue(THREAD_fatal_queue);
    // Copied first, since the delete frees the call along with its completion queue.
    const int result = call->result;
    delete call;
    return result;
}
