// Threads, semaphores and queues, with real threads.
#include "core/hl_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/core_runtime.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The cast cuts off the fraction, so 59.9 ms counts as 59; lower bounds checked against this need
// a little slack.
long long elapsed_ms(clock_type::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - since).count();
}

// Gives each character its own address in one static array, so an item stays valid however long a
// queue holds it. Only the address matters; the bytes themselves are not read.
void* item(char c)
{
    static char letters[256];
    return &letters[static_cast<unsigned char>(c)];
}

// Turns the addresses from item() back into letters by their distance from item(0). It stops at
// the first null, so it suits only queues that hold no null item.
std::string drain(UTL_queue* q)
{
    std::string out;
    while (void* p = UTL_queue_pop(q, 0))
        out += char(static_cast<char*>(p) - static_cast<char*>(item(0)));
    return out;
}

TEST(HlThread, QueueOrderOfPushesAndInserts)
{
    struct step {
        const char* push;      // pushed one by one first
        const char* insert;    // then inserted in one call
        bool front;
        const char* expect;
    };
    // An insert at the front keeps the order of its block: "xyz" before "abc" gives "xyzabc",
    // where inserting the three one at a time at the front would give "zyxabc".
    const step cases[] = {
        {"abc", "", false, "abc"},
        {"abc", "x", true, "xabc"},
        {"abc", "xyz", true, "xyzabc"},
        {"abc", "xyz", false, "abcxyz"},
        {"", "xy", true, "xy"},
    };
    for (const step& c : cases) {
        UTL_queue* q = UTL_queue_create();
        for (const char* p = c.push; *p; ++p)
            UTL_queue_push(q, item(*p));
        std::vector<void*> ins;
        for (const char* p = c.insert; *p; ++p)
            ins.push_back(item(*p));
        // The first row inserts nothing, so this also covers a call with a count of 0.
        UTL_queue_insert(q, ins.data(), int(ins.size()), c.front);
        EXPECT_EQ(drain(q), c.expect) << c.push << " + " << c.insert;
        // Pushes and inserts both have to add one unit an item; a wrong number would leave the
        // count off zero after the drain.
        EXPECT_EQ(q->items->count.load(), 0);
        UTL_queue_destroy(q);
    }
}

// A pop of the empty `q` with `timeout_ms`, and the queue's count the
// moment it returned. A push comes only once it has returned, or after 10 s
// should it still wait: a pop that waits past its time-out takes that push
// and fails the test instead of hanging it. The push stays in the queue.
struct late_pop {
    void* got;
    int count_after;
};
late_pop pop_before_a_late_push(UTL_queue* q, int timeout_ms)
{
    // Tells the late thread that the pop is over; atomic, since one thread sets it while the other
    // polls it.
    std::atomic<bool> returned{false};
    std::thread late([&] {
        const auto until = clock_type::now() + std::chrono::seconds(10);
        while (!returned && clock_type::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        UTL_queue_push(q, item('z'));
    });
    late_pop r;
    r.got = UTL_queue_pop(q, timeout_ms);
    // Read before `returned` is set, because after that the late push adds a unit of its own.
    r.count_after = q->items->count.load();
    returned = true;
    // The thread uses this function's locals by reference, so it has to end before they go. The
    // join also means the late item is already in the queue when the caller looks for it.
    late.join();
    return r;
}

// The time-outs by what the pops give, not by how fast they return: the
// time a wait takes is bounded from below only, as a loaded machine takes
// longer.
TEST(HlThread, PopTimeoutsOnEmptyQueue)
{
    UTL_queue* q = UTL_queue_create();
    late_pop r = pop_before_a_late_push(q, 0);
    EXPECT_EQ(r.got, nullptr) << "a zero time-out only looks";
    EXPECT_EQ(UTL_queue_pop(q, 0), item('z'));

    const auto t0 = clock_type::now();
    r = pop_before_a_late_push(q, 60);
    EXPECT_EQ(r.got, nullptr);
    // 5 ms of slack under the 60 asked for. The time also includes the late push and the join,
    // which can only lengthen it.
    EXPECT_GE(elapsed_ms(t0), 55);
    EXPECT_EQ(r.count_after, 0) << "a timed-out pop gives its unit back";

    // The unit given back still lets the next push reach the next pop.
    EXPECT_EQ(UTL_queue_pop(q, 0), item('z'));
    UTL_queue_destroy(q);
}

TEST(HlThread, PopForeverAndWithTimeoutGetLatePush)
{
    // Waits without limit, then with a limit well above the 30 ms the pushing thread sleeps.
    for (int timeout : {-1, 2000}) {
        UTL_queue* q = UTL_queue_create();
        UTL_thread_handle h = nullptr, w = nullptr;
        int id = 0;
        UTL_thread_create(
            [](void* p) -> int {
                // Gives the pop time to start waiting, so that the push usually has to wake it
                // instead of finding it not yet there.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                UTL_queue_push(static_cast<UTL_queue*>(p), item('z'));
                return 0;
            },
            q, &h, &id, &w);
        EXPECT_EQ(UTL_queue_pop(q, timeout), item('z')) << timeout;
        // The pop can return while the other thread is still inside its push, so the queue is
        // destroyed only after the join.
        UTL_thread_join(&h, &w);
        UTL_queue_destroy(q);
    }
}

TEST(HlThread, NullItemIsAnItem)
{
    // A null result from a pop can mean a time-out or a null item. Here the wait has no limit, and
    // the count going from 1 to 0 shows that an item was taken.
    UTL_queue* q = UTL_queue_create();
    UTL_queue_push(q, nullptr);
    EXPECT_EQ(q->items->count.load(), 1);
    EXPECT_EQ(UTL_queue_pop(q, -1), nullptr);
    EXPECT_EQ(q->items->count.load(), 0);
    UTL_queue_destroy(q);
}

// Each producer pushes its numbers in order; the one consumer must see every
// item exactly once and each producer's items in order.
TEST(HlThread, ManyProducersOneConsumer)
{
    constexpr int producers = 8;
    constexpr int per_producer = 4000;
    // One contiguous block, so that an item's address alone tells which producer pushed it and as
    // which number.
    static int cells[producers][per_producer];
    UTL_queue* q = UTL_queue_create();
    struct arg_t {
        UTL_queue* q;
        int index;
    } args[producers];
    UTL_thread_handle h[producers], w[producers];
    int ids[producers];
    for (int i = 0; i < producers; ++i) {
        args[i] = {q, i};
        UTL_thread_create(
            [](void* p) -> int {
                arg_t* a = static_cast<arg_t*>(p);
                for (int k = 0; k < per_producer; ++k)
                    UTL_queue_push(a->q, &cells[a->index][k]);
                // A different exit code for each thread, so that the joins at the end also show
                // that no two handles were mixed up.
                return a->index + 100;
            },
            &args[i], &h[i], &ids[i], &w[i]);
    }
    // For each producer, the number its next item must have.
    std::vector<int> next(producers, 0);
    int wrong = 0;
    for (int n = 0; n < producers * per_producer; ++n) {
        // Switches between a bounded and an unbounded wait, so both forms run against busy
        // producers.
        int* cell = static_cast<int*>(UTL_queue_pop(q, n % 2 ? -1 : 5000));
        ASSERT_NE(cell, nullptr);
        const long offset = cell - &cells[0][0];
        // For example, offset 8001 is producer 8001 / 4000 = 2 and its item 8001 % 4000 = 1.
        const int who = int(offset / per_producer), k = int(offset % per_producer);
        if (next[who] != k)
            ++wrong;
        // Goes on from the item just seen, so a single item out of place is not counted again for
        // every later one.
        next[who] = k + 1;
    }
    EXPECT_EQ(wrong, 0);
    // All 32000 items have been taken, so anything still here would be a duplicate.
    EXPECT_EQ(UTL_queue_pop(q, 0), nullptr);
    for (int i = 0; i < producers; ++i)
        EXPECT_EQ(UTL_thread_join(&h[i], &w[i]), i + 100);
    UTL_queue_destroy(q);
}

// Waiters that time out while items arrive: no item is lost or taken twice.
TEST(HlThread, TimeoutsRacingPushesLoseNothing)
{
    constexpr int items = 3000;
    static char cells[items];
    UTL_queue* q = UTL_queue_create();
    std::atomic<int> taken{0};
    std::vector<std::atomic<int>> seen(items);
    struct ctx_t {
        UTL_queue* q;
        std::atomic<int>* taken;
        std::vector<std::atomic<int>>* seen;
    } ctx{q, &taken, &seen};
    auto consumer = [](void* p) -> int {
        ctx_t* c = static_cast<ctx_t*>(p);
        // The consumers share one total. The 1 ms limit on the pop lets a consumer look at it
        // again after another has taken the last item; with an unlimited wait it would never
        // return.
        while (c->taken->load() < items) {
            void* v = UTL_queue_pop(c->q, 1);
            if (v) {
                (*c->seen)[static_cast<char*>(v) - cells].fetch_add(1);
                c->taken->fetch_add(1);
            }
        }
        return 0;
    };
    UTL_thread_handle h[3], w[3];
    int ids[3];
    for (int i = 0; i < 3; ++i)
        UTL_thread_create(consumer, &ctx, &h[i], &ids[i], &w[i]);
    for (int i = 0; i < items; ++i) {
        UTL_queue_push(q, &cells[i]);
        // A pause every 64 items, close to the consumers' 1 ms limit, so that waits keep running
        // out around the moment new items arrive.
        if (i % 64 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
    for (int i = 0; i < 3; ++i)
        UTL_thread_join(&h[i], &w[i]);
    int twice = 0, missing = 0;
    for (auto& s : seen) {
        twice += s.load() > 1;
        missing += s.load() == 0;
    }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(q->items->count.load(), 0);
    UTL_queue_destroy(q);
}

TEST(HlThread, SemaphoreCounts)
{
    UTL_sem* s = nullptr;
    UTL_sem_create(&s, 2);
    ASSERT_NE(s, nullptr);
    // The two units are taken by a wait that only looks and by a timed one; the third wait finds
    // none and must not push the count below zero.
    EXPECT_TRUE(UTL_sem_wait(s, 0));
    EXPECT_TRUE(UTL_sem_wait(s, 50));
    EXPECT_FALSE(UTL_sem_wait(s, 0));
    EXPECT_EQ(s->count.load(), 0) << "a failed zero wait leaves the count";
    EXPECT_FALSE(UTL_sem_wait(s, 20));
    EXPECT_EQ(s->count.load(), 0);
    UTL_sem_signal(s);
    UTL_sem_signal(s);
    EXPECT_EQ(s->count.load(), 2);
    EXPECT_TRUE(UTL_sem_wait(s, -1));
    UTL_sem_destroy(s);
}

TEST(HlThread, JoinGivesExitCodeOfReturnAndOfThreadExit)
{
    UTL_thread_handle h = nullptr, w = nullptr;
    int id = 0;
    UTL_thread_create([](void*) -> int { return 42; }, nullptr, &h, &id, &w);
    EXPECT_NE(id, 0);
    EXPECT_NE(id, UTL_thread_id());
    bool ended = false;
    // The join sets both handles to null, so the same variables can serve the next thread.
    EXPECT_EQ(UTL_thread_join(&h, &w, &ended), 42);
    EXPECT_TRUE(ended);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(w, nullptr);

    UTL_thread_create(
        [](void*) -> int {
            // Ends the thread from within, with no return from its function; the join has to
            // report 7 all the same.
            UTL_thread_exit(7);
        },
        nullptr, &h, &id, &w);
    EXPECT_EQ(UTL_thread_join(&h, &w), 7);
}

TEST(HlThread, JoinGivesUpAfterFiveSecondsAndLogsIt)
{
    core_log_capture log;
    UTL_queue* gate = UTL_queue_create();
    // Static, so that the lambda can use it without a capture.
    static std::atomic<bool> done_with_gate{false};
    UTL_thread_handle h = nullptr, w = nullptr;
    int id = 0;
    UTL_thread_create(
        [](void* p) -> int {
            UTL_queue_pop(static_cast<UTL_queue*>(p), -1);
            done_with_gate = true;
            return 0;
        },
        gate, &h, &id, &w);
    const auto t0 = clock_type::now();
    bool ended = true;
    EXPECT_EQ(UTL_thread_join(&h, &w, &ended), UTL_THREAD_STILL_ACTIVE);
    // The wait is five seconds; 100 ms of slack allows for timer rounding.
    EXPECT_GE(elapsed_ms(t0), 4900);
    EXPECT_FALSE(ended);
    EXPECT_EQ(h, nullptr) << "the handle is closed all the same";
    EXPECT_NE(log.text().find("Wait on thread for cleanup failed with 258.\n"), std::string::npos);
    // The thread still runs and still uses its queue; let it end, then free.
    UTL_queue_push(gate, nullptr);
    // The flag is set only after the thread's pop has returned, so once it reads true the thread
    // is done with the queue and the queue can be freed.
    while (!done_with_gate)
        std::this_thread::yield();
    UTL_queue_destroy(gate);
}

TEST(HlThread, CpuCountIsPositive)
{
    EXPECT_GE(UTL_cpu_count(), 1);
}

}  // namespace
