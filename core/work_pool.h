// The job pool: `UTL_work_pool` runs `UTL_work_task` jobs on plain threads
// of its own and hands each finished job back to the submitting thread,
// which polls for it. At most `limit` jobs are out at once. The submitter
// alone calls every member; it owns a job before submit and after take_done,
// the pool in between. The pool never deletes a job.
#pragma once

#include <string>

#include "core/hl_thread.h"

// The base of every job.
class UTL_work_task {
public:
    virtual ~UTL_work_task() = default;
    virtual void run() = 0;                            // once, on a pool thread
    virtual int result_text(std::string& text) = 0;   // never asked by the pool
};

class UTL_work_pool {
public:
    UTL_work_pool(int threads, int limit);
    // Stops and joins the threads; call it with nothing in flight. Jobs left
    // in the done queue are dropped, not deleted. A thread that does not stop
    // in time keeps the queues, which are then never freed.
    ~UTL_work_pool();
    UTL_work_pool(const UTL_work_pool&) = delete;
    UTL_work_pool& operator=(const UTL_work_pool&) = delete;

    bool can_accept() const;       // in_flight below the limit
    void submit(UTL_work_task* job);   // never blocks
    UTL_work_task* take_done();    // a finished job or null, without waiting
    int in_flight() const;
    static int worker_main(void* queues);

private:
    UTL_queue* input_ = nullptr;   // jobs waiting to run
    UTL_queue* done_ = nullptr;    // jobs that have run
    int limit_ = 0;
    int in_flight_ = 0;            // submitted and not taken back
    int count_ = 0;
    UTL_thread_handle* handles_ = nullptr;
    UTL_thread_handle* waits_ = nullptr;
    int* ids_ = nullptr;
};
