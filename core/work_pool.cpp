// The job pool over core/hl_thread.
#include "core/work_pool.h"

#include "core/hl_log.h"

// What each pool thread is given: the two queues, never the pool itself, so
// a thread that outlives the pool touches nothing freed.
struct work_queues {
    UTL_queue* input;
    UTL_queue* done;
};

// A negative thread count is taken as 0. Each thread gets its own heap copy of the two queue
// pointers, which worker_main deletes; one shared copy would be deleted once per thread. The empty
// parentheses zero the arrays.
UTL_work_pool::UTL_work_pool(int threads, int limit)
    : input_(UTL_queue_create()), done_(UTL_queue_create()), limit_(limit),
      count_(threads < 0 ? 0 : threads)
{
    handles_ = new UTL_thread_handle[count_ + 1]();
    waits_ = new UTL_thread_handle[count_ + 1]();
    ids_ = new int[count_ + 1]();
    for (int i = 0; i < count_; ++i)
        UTL_thread_create(&UTL_work_pool::worker_main, new work_queues{input_, done_},
                          &handles_[i], &ids_[i], &waits_[i]);
}

UTL_work_pool::~UTL_work_pool()
{
    // Each worker ends at the first null it pops, so one null per thread is needed: with count_ at
    // 3, three nulls end three loops.
    for (int i = 0; i < count_; ++i)
        UTL_queue_push(input_, nullptr);
    if (UTL_thread_join_all(handles_, waits_, count_)) {
        UTL_queue_destroy(input_);
        UTL_queue_destroy(done_);
    } else {
        HL_log << "THREAD: a job thread is still running; its queues are kept.\n";
        HL_log.flush();
    }
    delete[] handles_;
    delete[] waits_;
    delete[] ids_;
}

bool UTL_work_pool::can_accept() const
{
    return in_flight_ < limit_;
}

void UTL_work_pool::submit(UTL_work_task* job)
{
    // Changed here and in take_done alone, both on the submitting thread, so a plain int is
    // enough. A finished job still counts against the limit until it is taken back.
    ++in_flight_;
    UTL_queue_push(input_, job);
}

UTL_work_task* UTL_work_pool::take_done()
{
    void* job = UTL_queue_pop(done_, 0);
    if (job)
        --in_flight_;
    return static_cast<UTL_work_task*>(job);
}

int UTL_work_pool::in_flight() const
{
    return in_flight_;
}

int UTL_work_pool::worker_main(void* arg)
{
    work_queues* q = static_cast<work_queues*>(arg);
    UTL_queue* input = q->input;
    UTL_queue* done = q->done;
    delete q;
    while (void* p = UTL_queue_pop(input, -1)) {
        UTL_work_task* job = static_cast<UTL_work_task*>(p);
        job->run();
        UTL_queue_push(done, job);
    }
    return 0;
}
