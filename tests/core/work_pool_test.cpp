// The job pool with real threads.
#include "core/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

// A job that counts its runs. With a gate it blocks its pool thread until one message arrives, so
// the test decides how many jobs may finish.
struct count_job : UTL_work_task {
    explicit count_job(UTL_queue* gate = nullptr) : gate(gate) {}
    void run() override
    {
        if (gate)
            UTL_queue_pop(gate, -1);
        ++runs;
    }
    int result_text(std::string& text) override
    {
        text.clear();
        return 0;
    }
    UTL_queue* gate;
    int runs = 0;              // written by the pool thread, read after take_done
};

// Polls for a finished job and returns null once the time is up, so a pool that hangs fails the
// test instead of stopping it.
UTL_work_task* take_within(UTL_work_pool& pool, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (UTL_work_task* j = pool.take_done())
            return j;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

TEST(WorkPool, LimitHoldsUntilAJobIsTakenBack)
{
    UTL_queue* gate = UTL_queue_create();
    // The copies share one gate, and the vector never grows, so the addresses given to the pool
    // stay valid. It also outlives the pool.
    std::vector<count_job> jobs(8, count_job(gate));
    {
        UTL_work_pool pool(2, 8);
        for (count_job& j : jobs) {
            ASSERT_TRUE(pool.can_accept());
            pool.submit(&j);
        }
        // A job counts against the limit from submit until take_done returns it: with 8 submitted
        // the pool is full, and one taken back leaves 7.
        EXPECT_FALSE(pool.can_accept());
        EXPECT_EQ(pool.take_done(), nullptr) << "nothing finished yet";
        EXPECT_EQ(pool.in_flight(), 8);
        // One message lets exactly one of the waiting jobs finish; the seven pushed later release
        // the rest.
        UTL_queue_push(gate, nullptr);
        EXPECT_NE(take_within(pool, 5000), nullptr);
        EXPECT_TRUE(pool.can_accept());
        EXPECT_EQ(pool.in_flight(), 7);
        for (int i = 0; i < 7; ++i)
            UTL_queue_push(gate, nullptr);
        while (pool.in_flight() > 0)
            ASSERT_NE(take_within(pool, 5000), nullptr);
    }
    for (count_job& j : jobs)
        EXPECT_EQ(j.runs, 1);
    UTL_queue_destroy(gate);
}

// The scan's way of feeding a pool: more jobs than the limit, submitted
// while it accepts and collected as they finish.
TEST(WorkPool, FeedsManyMoreJobsThanTheLimit)
{
    constexpr int total = 500;
    std::vector<count_job> jobs(total);
    std::set<UTL_work_task*> back;
    {
        UTL_work_pool pool(3, 4);
        int next = 0;
        int max_in_flight = 0;
        while (int(back.size()) < total) {
            while (next < total && pool.can_accept())
                pool.submit(&jobs[next++]);
            // Sampled right after the filling loop, where the number in flight is at its highest.
            max_in_flight = std::max(max_in_flight, pool.in_flight());
            while (UTL_work_task* j = pool.take_done())
                EXPECT_TRUE(back.insert(j).second) << "a job comes back once";
        }
        EXPECT_LE(max_in_flight, 4);
        EXPECT_EQ(pool.in_flight(), 0);
    }
    for (count_job& j : jobs)
        EXPECT_EQ(j.runs, 1);
}

TEST(WorkPool, WithoutThreadsJobsNeverRun)
{
    count_job a, b;
    {
        UTL_work_pool pool(0, 2);
        pool.submit(&a);
        pool.submit(&b);
        EXPECT_FALSE(pool.can_accept());
        // Gives a job time to run if the pool had any thread, so the null below means something.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(pool.take_done(), nullptr);
        EXPECT_EQ(pool.in_flight(), 2);
    }
    EXPECT_EQ(a.runs + b.runs, 0);
}

}  // namespace
