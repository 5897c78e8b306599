// The thread layer: worker counts, asynchronous calls, the worker pool and
// reports carried from other threads to the main thread.
#include "core/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/hl_alert.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_quit.h"
#include "tests/support/core_runtime.h"

namespace {

// Brings the layer up for one test and down again.
// The thread layer alone: no graphics behind its GL hooks, so no threaded GL.
struct thread_layer {
    // The hooks must be emptied before THREAD_init, so that the layer comes up with no graphics to
    // call. Clearing the options keeps settings left by an earlier test out of the start.
    thread_layer()
    {
        CMD_options.clear();
        THREAD_gl = THREAD_gl_hooks{};
        THREAD_init();
    }
    // Shuts down while the hooks are still empty and only then puts the program's hooks back, so
    // the shutdown sees the same hooks as the start.
    ~thread_layer()
    {
        THREAD_shutdown();
        CMD_options.clear();
        THREAD_gl = program_gl;
    }
    // This initializer runs before the constructor's body, so it saves the hooks before the body
    // clears them.
    THREAD_gl_hooks program_gl = THREAD_gl;   // as the program connected them
};

// Empties the queue without waiting, until a pop gives null. Each popped report belongs to the
// caller, so it is copied out and then deleted.
std::vector<exce_class> take_reports(UTL_queue* q)
{
    std::vector<exce_class> out;
    while (void* p = UTL_queue_pop(q, 0)) {
        out.push_back(*static_cast<exce_class*>(p));
        delete static_cast<exce_class*>(p);
    }
    return out;
}

TEST(ThreadPool, WorkerCountTable)
{
    struct row {
        int cpus;
        bool option;
        const char* value;
        bool gl;
        int workers;
    };
    // Without the option the count is one less than the processors but at least 1: 4 gives 3, and
    // both 2 and 1 give 1. With it, the leading number of the text counts, so " +6x" gives 6;
    // empty, zero or negative text gives 1, and a number too large stops at 2147483647. Without
    // threaded GL the count is 0 whatever the option says.
    const row rows[] = {
        {4, false, "", true, 3},   {1, false, "", true, 1},   {2, false, "", true, 1},
        {4, true, "0", true, 1},   {4, true, "6", true, 6},   {4, true, " +6x", true, 6},
        {4, true, "", true, 1},    {4, true, "-5", true, 1},  {4, true, "99999999999", true, 2147483647},
        {4, false, "", false, 0},  {1, true, "6", false, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(THREAD_worker_count(r.cpus, r.option, r.value, r.gl), r.workers)
            << r.cpus << " '" << r.value << "'";
}

TEST(ThreadPool, StartupWithoutThreadedGlRunsCallsInline)
{
    core_log_capture log;
    thread_layer layer;
    // With the hooks empty the pool is created with no workers, and a call then runs on the
    // calling thread inside THREAD_call_start.
    THREAD_start_workers();
    ASSERT_NE(THREAD_pool, nullptr);
    EXPECT_EQ(THREAD_pool->worker_count(), 0);
    int calls = 0;
    THREAD_call* call = THREAD_call_start(
        [](void* p) -> int {
            ++*static_cast<int*>(p);
            return 17;
        },
        &calls);
    EXPECT_EQ(calls, 1) << "the function has run before the start returns";
    // A wait of 0 is enough, since the completion is already there; the finish then hands back the
    // function's own result.
    EXPECT_TRUE(THREAD_call_wait(call, 0));
    EXPECT_EQ(THREAD_call_finish(call), 17);
    EXPECT_NE(log.text().find("CPU count        : "), std::string::npos);
    THREAD_shutdown();
    EXPECT_EQ(THREAD_pool, nullptr);
    EXPECT_EQ(THREAD_ready(), 0);
    EXPECT_NE(log.text().find("Clean exit from threads.\n"), std::string::npos);
    // The shutdown above has already taken the layer down, and the destructor of thread_layer
    // shuts it down once more, so it has to be up again.
    THREAD_init();   // for the layer's own shutdown
}

// Records the order in which tasks ran; a gate holds the single worker.
struct order_task : UTL_pool_task {
    order_task(std::string* out, char c, UTL_queue* gate = nullptr) : out(out), c(c), gate(gate) {}
    // Sets started before blocking on the gate, so the test can tell that the worker has taken
    // this task. The string needs no lock: a single worker appends to it, and the test reads it
    // after the pool is destroyed.
    int run(int worker) override
    {
        if (gate) {
            started = true;
            UTL_queue_pop(gate, -1);
        }
        *out += c;
        EXPECT_EQ(worker, 1);
        return 1;   // the pool deletes it
    }
    const char* name() const override { return "order"; }
    std::string* out;
    char c;
    UTL_queue* gate;
    // Shared by all tasks and atomic, because the test thread polls it while the worker sets it.
    static inline std::atomic<bool> started{false};
};

TEST(ThreadPool, PoolRunsFrontTasksFirstAndStopsBehindQueuedTasks)
{
    core_log_capture log;
    thread_layer layer;
    std::string order;
    UTL_queue* gate = UTL_queue_create();
    {
        UTL_threadpool pool(1);
        EXPECT_EQ(pool.worker_count(), 1);
        pool.enqueue(new order_task(&order, 'g', gate), false);   // holds the worker
        // Without this wait the worker might not have taken 'g' yet, and 'x', queued at the front,
        // would run before it.
        while (!order_task::started)
            std::this_thread::yield();
        pool.enqueue(new order_task(&order, 'a'), false);
        pool.enqueue(new order_task(&order, 'b'), false);
        // Goes ahead of the waiting 'a' and 'b' but cannot overtake the running 'g', hence "gxab".
        pool.enqueue(new order_task(&order, 'x'), true);
        UTL_queue_push(gate, nullptr);
    }   // the destructor's stop messages come behind every queued task
    EXPECT_EQ(order, "gxab");
    UTL_queue_destroy(gate);
}

TEST(ThreadPool, CallsOnWorkersComplete)
{
    core_log_capture log;
    thread_layer layer;
    UTL_threadpool* pool = new UTL_threadpool(3);
    // The test does not delete the pool; it is left to the THREAD_shutdown of the layer, which
    // also resets THREAD_pool to null.
    THREAD_pool = pool;
    std::vector<THREAD_call*> calls;
    static int values[50];
    for (int i = 0; i < 50; ++i) {
        values[i] = i;
        // Each call gets the address of its own array element, not of the loop variable, which
        // changes while the workers run.
        calls.push_back(THREAD_call_start([](void* p) -> int { return *static_cast<int*>(p) * 2; },
                                          &values[i]));
    }
    int sum = 0;
    for (THREAD_call* c : calls) {
        ASSERT_TRUE(THREAD_call_wait(c, 5000));
        EXPECT_FALSE(THREAD_call_wait(c, 0)) << "a completion is consumed once";
        sum += THREAD_call_finish(c);
    }
    EXPECT_EQ(sum, 2 * (49 * 50 / 2));
}

TEST(ThreadPool, TaskOnPoolWithoutWorkersNeverRuns)
{
    thread_layer layer;
    std::string order;
    {
        // Declared before the pool, so it is destroyed after it and the pool never holds a
        // dangling pointer.
        order_task task(&order, 'a');   // on the stack: the pool must not delete it
        UTL_threadpool pool(0);
        pool.enqueue(&task, false);
    }
    EXPECT_EQ(order, "");
}

struct thread_case {
    const char* name;
    int (*entry)(void*);
    int kind;                  // of the report expected, -1 none
    const char* first_line;
    const char* second_line;
    const char* file;
    int line;
};

int raise_info(void*)
{
    ZAZIZU_alert(0, "note", "two", "", "", t_info, "test", 5);
    return 3;                  // reached: t_info returns
}
int raise_quit(void*)
{
    ZAZIZU_alert(0, "fatal", "", "", "", t_quit, "test", 6);
    return 3;                  // never reached
}
int raise_language(void*)
{
    ZAZIZU_alert(0, "-", "-", "-", "-", t_language, "test", 7);
    return 3;
}
int throw_std(void*)
{
    throw std::runtime_error("bad thing");
}
int throw_other(void*)
{
    throw 5;
}
int throw_report(void*)
{
    throw exce_class("mine", "", "", "", "job", 9, t_info);
}

TEST(ThreadPool, ReportsFromOtherThreads)
{
    // The last three rows let an exception leave the thread's function, and each arrives as
    // t_crash. A thrown report keeps its text, file and line but not its kind: it is thrown as
    // t_info and still ends up among the fatal ones.
    const thread_case cases[] = {
        {"t_info returns", raise_info, t_info, "note", "two", "test", 5},
        {"t_quit ends the thread", raise_quit, t_quit, "fatal", "", "test", 6},
        {"t_language is dropped", raise_language, -1, "", "", "", 0},
        {"std exception", throw_std, t_crash, "Caught an unhandled C++ exception", "bad thing",
         "HL_THREAD", 249},
        {"unknown exception", throw_other, t_crash, "Caught an unhandled unknown exception", "",
         "HL_THREAD", 251},
        {"escaped report", throw_report, t_crash, "mine", "", "job", 9},
    };
    core_log_capture log;
    for (const thread_case& c : cases) {
        thread_layer layer;
        UTL_thread_handle h = nullptr, w = nullptr;
        int id = 0;
        THREAD_create(c.entry, nullptr, &h, &id, &w, 1);
        const int code = UTL_thread_join(&h, &w);
        // A function that returns passes on its own 3; a thread ended by t_quit or by an exception
        // gives 0.
        EXPECT_EQ(code, c.kind == t_info || c.kind == -1 ? 3 : 0) << c.name;
        std::vector<exce_class> info = take_reports(THREAD_info_queue);
        std::vector<exce_class> fatal = take_reports(THREAD_fatal_queue);
        std::vector<exce_class>& got = c.kind == t_info ? info : fatal;
        if (c.kind == -1) {
            EXPECT_TRUE(info.empty() && fatal.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.name;
        // Counting both queues shows that the report did not also land in the other one.
        EXPECT_EQ(info.size() + fatal.size(), 1u) << c.name;
        EXPECT_EQ(got[0].kind, c.kind) << c.name;
        EXPECT_EQ(got[0].line1, c.first_line) << c.name;
        EXPECT_EQ(got[0].line2, c.second_line) << c.name;
        EXPECT_STREQ(got[0].file, c.file) << c.name;
        EXPECT_EQ(got[0].line, c.line) << c.name;
    }
    EXPECT_EQ(log.text().find("fatal"), std::string::npos) << "nothing is logged off the main thread";
}

TEST(ThreadPool, DrainShowsInfoReportsOnTheMainThread)
{
    core_log_capture log;
    thread_layer layer;
    UTL_thread_handle h = nullptr, w = nullptr;
    int id = 0;
    THREAD_create(raise_info, nullptr, &h, &id, &w, 0);
    // The join ensures that the report is queued before the drains look for it.
    UTL_thread_join(&h, &w);
    THREAD_drain_reports(0);
    EXPECT_EQ(log.text().find("note"), std::string::npos) << "information waits for the flag";
    testing::internal::CaptureStderr();
    THREAD_drain_reports(1);
    const std::string box = testing::internal::GetCapturedStderr();
    // The box puts an empty line after each text, while the log gives each text one line, so the
    // two empty texts show up as different runs of newlines.
    EXPECT_NE(box.find("note\n\ntwo\n\n\n\n"), std::string::npos);
    EXPECT_NE(log.text().find("\nnote\ntwo\n\n\n(test line 5)\n"), std::string::npos);
    EXPECT_EQ(UTL_queue_pop(THREAD_info_queue, 0), nullptr);
}

// A report shown off the main thread logs it, shuts down in full and ends
// the process with exit code 0.
TEST(ThreadPool, ReportShownOffTheMainThreadEndsTheProcess)
{
    core_temp_dir dir;
    // Runs in a child process, because the report ends the process it is shown in; the parent then
    // reads the exit code and the log file.
    const core_child_end end = core_run_child(dir.path, [&] {
        HL_log_open(dir.path + "log.txt");
        CMD_options.clear();
        HL_set_quit(nullptr);   // the framework's part only: no preference file of the user
        THREAD_init();
        THREAD_pool = new UTL_threadpool(1);
        UTL_thread_handle h = nullptr, w = nullptr;
        int id = 0;
        UTL_thread_create(
            [](void*) -> int {
                exce_class("first", "second", "", "fourth", "job", 44, t_info).report();
                return 0;
            },
            nullptr, &h, &id, &w);
        UTL_thread_join(&h, &w);
        std::_Exit(97);   // not reached: the report ends the process
    });
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    const std::string log = core_read_file(dir.path + "log.txt");
    EXPECT_NE(log.find("EXCEPTION REPORTED FROM THREAD!!  File: job, line 44.\nfirst\nsecond\n\nfourth\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Clean exit from threads.\n"), std::string::npos);
}

TEST(ThreadPool, LockMainThreadBindsToTheFirstProcessor)
{
    core_temp_dir dir;
    // The binding changes the process itself, so it is done in a child and the other tests keep
    // their processors.
    const core_child_end end = core_run_child(dir.path, [&] {
        HL_log_open(dir.path + "log.txt");
        CMD_options = {{"--lock_main_thread", ""}};
        THREAD_init();
        HL_log_close();
    });
    EXPECT_EQ(end.code, 0);
    const std::string log = core_read_file(dir.path + "log.txt");
    // A reverse search limited to position 0 tests that the log starts with this text.
    EXPECT_EQ(log.rfind("Thread affinity was ", 0), 0u) << log;
    EXPECT_NE(log.find(" is now 1.\n"), std::string::npos);
}

}  // namespace
