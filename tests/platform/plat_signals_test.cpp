// Close signals as a flag the main loop reads.
#include "platform/plat_signals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <pthread.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

#include "platform/plat_socket.h"
#include "platform/plat_thread.h"

namespace {

const char survived[] = "went on after the first signal\n";

// In a child: the first signal only sets the flag, the process goes on (and
// says so); the second ends it as the system would.
void signal_twice(int sig)
{
    int flag = 0;
    if (PLAT_watch_close_signals(&flag) != 0)
        _exit(10);
    raise(sig);
    if (flag != 1)
        _exit(11);
    if (write(2, survived, sizeof survived - 1) < 0)
        _exit(13);
    raise(sig);
    _exit(12);
}

TEST(PlatSignals, FirstCloseSignalSetsTheFlagTheSecondEnds)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        EXPECT_EXIT(signal_twice(sig), ::testing::KilledBySignal(sig), "went on after the first signal") << sig;
}

// A wait of 10 s that a close signal must end within 2 s; true when it
// did, else says what happened.
bool wait_ends(const int& flag)
{
    const auto t0 = std::chrono::steady_clock::now();
    const int n = PLAT_sock_wait(nullptr, 0, 10'000'000);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (n == -EINTR && waited < 2.0 && flag == 1)
        return true;
    std::fprintf(stderr, "wait gave %d after %.2f s, flag %d\n", n, waited, flag);
    return false;
}

// The signal arrives after the caller last read the flag and before its
// wait begins: the wait must not sleep its time out.
void signal_just_before_the_wait()
{
    int flag = 0;
    if (PLAT_watch_close_signals(&flag) != 0)
        _exit(10);
    raise(SIGINT);
    _exit(wait_ends(flag) ? 0 : 1);
}

// A thread of ours sends the signal to the process while the main thread
// waits; the thread blocks it, so the waiting main thread takes it.
void signal_from_a_worker_during_the_wait()
{
    static int flag = 0;
    if (PLAT_watch_close_signals(&flag) != 0)
        _exit(10);
    PLAT_thread* t = nullptr;
    auto sender = [](void*) -> int {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(getpid(), SIGTERM);
        return 0;
    };
    if (PLAT_thread_start(sender, nullptr, &t, nullptr) != 0)
        _exit(11);
    const bool ended = wait_ends(flag);
    int code = 0;
    PLAT_thread_join(t, 10000, &code);
    _exit(ended ? 0 : 1);
}

TEST(PlatSignals, CloseSignalEndsAWaitAtOnceWheneverItComes)
{
    EXPECT_EXIT(signal_just_before_the_wait(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(signal_from_a_worker_during_the_wait(), ::testing::ExitedWithCode(0), "");
}

// Threads the platform starts never take a close signal, which would leave
// the main thread's wait asleep; the caller's own mask is as it was.
TEST(PlatSignals, PlatformThreadsLeaveCloseSignalsToTheMainThread)
{
    static int blocked = -1;
    auto look = [](void*) -> int {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        blocked = sigismember(&mask, SIGINT) + sigismember(&mask, SIGTERM) + sigismember(&mask, SIGHUP);
        return 0;
    };
    PLAT_thread* t = nullptr;
    ASSERT_EQ(PLAT_thread_start(look, nullptr, &t, nullptr), 0);
    int code = 0;
    ASSERT_EQ(PLAT_thread_join(t, 10000, &code), 0);
    EXPECT_EQ(blocked, 3);
    sigset_t mine;
    pthread_sigmask(SIG_BLOCK, nullptr, &mine);
    EXPECT_EQ(sigismember(&mine, SIGINT) + sigismember(&mine, SIGTERM), 0);
}

// In a child: with the close signals watched, a write into a pipe whose
// reader has gone fails with EPIPE and the process goes on; a program it
// starts then gets SIGPIPE's default action back (nothing ignored is passed
// on). Exit 0 when all holds, else a code saying which part failed.
void write_into_a_closed_pipe()
{
    int flag = 0;
    if (PLAT_watch_close_signals(&flag) != 0)
        _exit(10);
    int fds[2];
    if (pipe(fds) != 0)
        _exit(11);
    close(fds[0]);
    if (write(fds[1], "x", 1) != -1 || errno != EPIPE)
        _exit(12);
    if (flag != 0)
        _exit(13);   // the caller judges a closed output, not the handler
    FILE* child = popen("grep '^SigIgn:' /proc/self/status", "r");
    unsigned long long ignored = ~0ull;
    if (!child || std::fscanf(child, "SigIgn: %llx", &ignored) != 1)
        _exit(14);
    pclose(child);
    _exit((ignored >> (SIGPIPE - 1)) & 1 ? 15 : 0);
}

TEST(PlatSignals, ClosedPipeFailsTheWriteAndChildrenKeepTheDefault)
{
    EXPECT_EXIT(write_into_a_closed_pipe(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
