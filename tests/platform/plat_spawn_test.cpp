// Helper programs beside the frame: the answer read piece by piece without
// waiting, and whole once the child ended, the exit status of a cancel and
// of a signal, a start that fails, a kill that ends the child with what it
// started and reaps it, an owner that ends what it holds; every helper sees
// descriptors 0-2 only, and a bound one ends when this process is killed or
// crashes, with what it started when it crashes.
#include "platform/plat_spawn.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/plat_crash.h"
#include "tests/support/program_run.h"

namespace {

std::vector<std::string> shell(const std::string& script)
{
    return {"sh", "-c", script};
}

// Polls `child` until `done` holds, for at most 20 s; false when it never did.
bool poll_until(PLAT_child& child, const std::function<bool(bool ended)>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (done(PLAT_child_poll(child)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool poll_to_end(PLAT_child& child)
{
    return poll_until(child, [](bool ended) { return ended; });
}

// True once `pid`, a child of this process, has been reaped already.
bool reaped(int pid)
{
    errno = 0;
    return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(PlatSpawn, ChildEndsWithItsOutputAndStatus)
{
    const struct {
        const char* script;
        std::string out;
        int status;
    } cases[] = {
        {"printf '/home/u/Games/\\n'", "/home/u/Games/\n", 0},   // an answer
        {"exit 1", "", 1},                                         // a cancel
        {"printf 'half'; kill -9 $$", "half", -1},                 // ended by a signal
        {"head -c 300000 /dev/zero", std::string(300000, '\0'), 0},   // more than one poll reads
    };
    for (const auto& c : cases) {
        PLAT_child child;
        ASSERT_EQ(PLAT_child_start(shell(c.script), child), 0) << c.script;
        const int pid = child.pid;
        ASSERT_TRUE(poll_to_end(child)) << c.script;
        EXPECT_EQ(child.out, c.out) << c.script;
        EXPECT_EQ(child.status, c.status) << c.script;
        EXPECT_EQ(child.pid, -1);
        EXPECT_EQ(child.out_fd, -1);
        EXPECT_TRUE(reaped(pid)) << c.script;
        EXPECT_TRUE(PLAT_child_poll(child)) << "an ended child stays ended";
    }
}

// A poll gives what came so far and returns at once while the child runs.
TEST(PlatSpawn, PollReadsWithoutWaiting)
{
    PLAT_child child;
    ASSERT_EQ(PLAT_child_start(shell("printf 'part'; exec sleep 1000"), child), 0);
    EXPECT_TRUE(poll_until(child, [&](bool ended) { return ended || child.out == "part"; }));
    EXPECT_EQ(child.out, "part");
    EXPECT_FALSE(PLAT_child_poll(child)) << "it runs on";
    PLAT_child_kill(child);
}

// A kill ends the child and what it started, at once, and reaps the child.
TEST(PlatSpawn, KillEndsTheChildAndItsHelpers)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);   // the orphaned helper comes back to this process
    PLAT_child child;
    ASSERT_EQ(PLAT_child_start(shell("sleep 1000 >/dev/null 2>&1 & echo $!; wait"), child), 0);
    const int pid = child.pid;
    ASSERT_TRUE(poll_until(child, [&](bool ended) { return ended || child.out.find('\n') != std::string::npos; }));
    const int helper = std::stoi(child.out);
    PLAT_child_kill(child);
    EXPECT_EQ(child.pid, -1);
    EXPECT_EQ(child.out_fd, -1);
    EXPECT_EQ(child.status, -1);
    EXPECT_TRUE(reaped(pid)) << "no zombie left";
    int ws = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(helper, &ws, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (::kill(helper, 0) == 0) {
        ::kill(helper, SIGKILL);
        ::waitpid(helper, nullptr, 0);
        FAIL() << "the helper outlived the kill";
    }
    EXPECT_TRUE(WIFSIGNALED(ws) && WTERMSIG(ws) == SIGKILL) << "the helper was killed with it";
    PLAT_child_kill(child);   // none running: nothing happens
    EXPECT_TRUE(PLAT_child_poll(child));
}

TEST(PlatSpawn, StartThatFailsLeavesNoChild)
{
    PLAT_child child;
    EXPECT_EQ(PLAT_child_start({"volnair-no-such-program"}, child), ENOENT);
    EXPECT_EQ(child.pid, -1);
    EXPECT_EQ(child.out_fd, -1);
    EXPECT_EQ(PLAT_child_start({}, child), EINVAL);
    EXPECT_TRUE(PLAT_child_poll(child));
}

// The ways to start a helper: bound beside the frame, bound and run to its
// end, free.
enum helper_kind { beside_frame, run_to_end, free_helper };
const helper_kind helper_kinds[] = {beside_frame, run_to_end, free_helper};

// Starts `argv` as a helper of `kind` and, once it started, waits for it to
// end: the start's result and what the helper wrote on its standard output
// (a free one's through this process's own, a pipe for a while).
int run_helper(helper_kind kind, const std::vector<std::string>& argv, std::string& out)
{
    out.clear();
    if (kind == beside_frame) {
        PLAT_child child;
        const int err = PLAT_child_start(argv, child);
        if (err == 0 && !poll_to_end(child))
            ADD_FAILURE() << "the helper never ended";
        out = child.out;
        return err;
    }
    int status = -1;
    if (kind == run_to_end)
        return PLAT_run_and_read(argv, out, status);
    int written[2];
    if (::pipe(written) != 0)
        return errno;
    std::fflush(stdout);
    const int saved_out = ::dup(1);
    ::dup2(written[1], 1);
    ::close(written[1]);
    int pid = -1;
    const int err = PLAT_spawn_free(argv, true, &pid);
    ::dup2(saved_out, 1);
    ::close(saved_out);
    if (err == 0 && ::waitpid(pid, &status, 0) != pid)
        ADD_FAILURE() << "the free helper was not this process's child";
    char buf[256];
    for (ssize_t n; (n = ::read(written[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    ::close(written[0]);
    return err;
}

// True while a child of this process, ended or not, is still to be reaped.
bool any_child_left()
{
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// A program that cannot be run (none at its path, or no right to run it)
// fails the start with the reason the system gave, for each kind of helper,
// and leaves no child behind.
TEST(PlatSpawn, ProgramThatCannotRunFailsTheStart)
{
    ASSERT_FALSE(any_child_left());
    const struct {
        const char* program;
        int err;
    } cases[] = {
        {"/volnair-no-such-folder/program", ENOENT},
        {"/dev/null", EACCES},   // a file that is no program
        {"/", EACCES},           // a folder
    };
    for (const helper_kind kind : helper_kinds)
        for (const auto& c : cases) {
            std::string out;
            EXPECT_EQ(run_helper(kind, {c.program}, out), c.err) << c.program << ", kind " << kind;
            EXPECT_FALSE(any_child_left()) << c.program << ", kind " << kind;
        }
}

// The signals are blocked only while the helper is forked: the thread that
// starts it keeps its own mask, whether the start works or fails.
TEST(PlatSpawn, StartKeepsTheCallersSignalMask)
{
    sigset_t mine, after;
    sigemptyset(&mine);
    sigaddset(&mine, SIGUSR2);
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &mine, nullptr), 0);
    for (const helper_kind kind : helper_kinds)
        for (const char* program : {"true", "/volnair-no-such-folder/program"}) {
            std::string out;
            run_helper(kind, {program}, out);
            ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
            for (int s = 1; s < NSIG; ++s)
                EXPECT_EQ(sigismember(&after, s), sigismember(&mine, s))
                    << "signal " << s << " after " << program << ", kind " << kind;
        }
    sigemptyset(&mine);
    ::pthread_sigmask(SIG_SETMASK, &mine, nullptr);
}

// The descriptors this process holds beyond 0-2 while a test runs, opened
// without close-on-exec as a library may open them (one high, as a driver's).
struct held_descriptors {
    int file = ::open("/dev/null", O_RDONLY);
    int pipe_ends[2] = {-1, -1};
    int high = -1;
    held_descriptors()
    {
        EXPECT_GE(file, 3);
        EXPECT_EQ(::pipe(pipe_ends), 0);
        high = ::dup2(file, 251);
        EXPECT_EQ(high, 251);
    }
    ~held_descriptors()
    {
        for (int fd : {file, pipe_ends[0], pipe_ends[1], high})
            if (fd >= 0)
                ::close(fd);
    }
};

// What the helper's shell holds open, one number a line (the shell's own
// descriptors, not those of the ls it starts; "; exit" keeps the shell from
// becoming the ls).
const std::string list_own_descriptors = "ls /proc/$$/fd; exit";

// Each kind of helper, bound or free, sees only 0, 1 and 2.
TEST(PlatSpawn, HelpersSeeOnlyTheStandardDescriptors)
{
    held_descriptors held;
    const std::string std_fds = "0\n1\n2\n";
    for (const helper_kind kind : helper_kinds) {
        std::string out;
        ASSERT_EQ(run_helper(kind, shell(list_own_descriptors), out), 0) << "kind " << kind;
        EXPECT_EQ(out, std_fds) << "kind " << kind;
    }
}

// Nor does it see a descriptor of this process just above those a start
// opens for itself, wherever they fall: one is held `gap` places above the
// lowest free one, for each gap up to more than a start opens.
TEST(PlatSpawn, HelpersSeeNoDescriptorAboveTheStartsOwn)
{
    for (const helper_kind kind : helper_kinds)
        for (int gap = 1; gap <= 8; ++gap) {
            const int lowest = ::open("/dev/null", O_RDONLY);
            ASSERT_GE(lowest, 3);
            const int above = ::dup2(lowest, lowest + gap);   // not closed on exec
            ::close(lowest);
            ASSERT_EQ(above, lowest + gap);
            std::string out;
            EXPECT_EQ(run_helper(kind, shell(list_own_descriptors), out), 0);
            EXPECT_EQ(out, "0\n1\n2\n") << "kind " << kind << ", descriptor " << above << " held";
            ::close(above);
        }
}

// A child that ended with more in its pipe than polls read while it runs
// (it made its pipe larger) leaves all of it.
TEST(PlatSpawn, OutputOfAnEndedChildIsReadWhole)
{
    PLAT_child child;
    ASSERT_EQ(PLAT_child_start({"python3", "-c",
                                "import fcntl, os\n"
                                "fcntl.fcntl(1, fcntl.F_SETPIPE_SZ, 1 << 19)\n"
                                "os.write(1, b'x' * 300000)\n"},
                               child),
              0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOWAIT), 0);
    ASSERT_TRUE(poll_to_end(child));
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out.size(), 300000u);
}

// An owner ends and reaps what it holds when it goes or is given another
// child; a move hands the child over and leaves none behind.
TEST(PlatSpawn, OwnerEndsAndReapsWhatItHolds)
{
    static_assert(!std::is_copy_constructible_v<PLAT_child> && !std::is_copy_assignable_v<PLAT_child>);
    static_assert(std::is_nothrow_move_constructible_v<PLAT_child> && std::is_nothrow_move_assignable_v<PLAT_child>);
    int gone = -1;
    {
        PLAT_child child;
        ASSERT_EQ(PLAT_child_start(shell("exec sleep 1000"), child), 0);
        gone = child.pid;
    }
    EXPECT_TRUE(reaped(gone)) << "ended and reaped as its owner went";

    PLAT_child first;
    ASSERT_EQ(PLAT_child_start(shell("exec sleep 1000"), first), 0);
    const int kept = first.pid;
    PLAT_child second(std::move(first));
    EXPECT_EQ(first.pid, -1);
    EXPECT_EQ(first.out_fd, -1);
    EXPECT_EQ(second.pid, kept);
    EXPECT_FALSE(PLAT_child_poll(second)) << "it runs on with its new owner";
    first = PLAT_child{};
    EXPECT_FALSE(PLAT_child_poll(second)) << "an owner of none ends nothing";

    PLAT_child other;
    ASSERT_EQ(PLAT_child_start(shell("exec sleep 1000"), other), 0);
    gone = other.pid;
    other = std::move(second);
    EXPECT_TRUE(reaped(gone)) << "the child it held ended as another came";
    EXPECT_EQ(other.pid, kept);
    EXPECT_FALSE(PLAT_child_poll(other));
    other = PLAT_child{};
    EXPECT_TRUE(reaped(kept));
}

[[noreturn]] void wait_in_crash_handler(const PLAT_fault&)
{
    for (;;)
        ::pause();
}

// How a process that holds a bound child ends.
enum process_end { killed, crashed };

// A process of its own starts a bound child, which starts a helper of its
// own; the process tells both ids and ends as `how` says: killed outright
// (SIGKILL), or crashed into a crash handler that never returns. Its child
// ends either way; in a crash what the child started ends too (the handler
// ends the child's process group). Returns false when one outlived it; the
// test process is the reaper of what the process leaves.
::testing::AssertionResult child_ends_with(process_end how)
{
    int report[2];
    if (::pipe(report) != 0)
        return ::testing::AssertionFailure() << "no pipe";
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(report[0]);
        if (how == crashed && PLAT_crash_install(wait_in_crash_handler) != 0)
            ::_exit(2);
        PLAT_child child;
        int started[2] = {-1, -1};   // the child, the helper it started
        if (PLAT_child_start(shell("sleep 1000 >/dev/null 2>&1 & echo $!; wait"), child) == 0) {
            started[0] = child.pid;
            if (poll_until(child, [&](bool ended) { return ended || child.out.find('\n') != std::string::npos; }))
                started[1] = std::atoi(child.out.c_str());
        }
        if (::write(report[1], started, sizeof started) != sizeof started)
            ::_exit(3);
        ::raise(how == killed ? SIGKILL : SIGSEGV);
        ::_exit(4);
    }
    ::close(report[1]);
    int started[2] = {-1, -1};
    const bool told = ::read(report[0], started, sizeof started) == sizeof started && started[0] > 0 && started[1] > 0;
    ::close(report[0]);
    const bool child_ended = told && program_wait_process_ended(started[0]);
    const bool helper_ended = told && (how == killed || program_wait_process_ended(started[1]));
    for (const int pid : started)
        if (pid > 0)
            ::kill(pid, SIGKILL);   // what outlived it
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    for (const int pid : started)
        if (pid > 0 && program_wait_process_ended(pid))
            ::waitpid(pid, nullptr, WNOHANG);   // it came back to this process, the reaper
    if (!told)
        return ::testing::AssertionFailure() << "the child or its helper never started";
    if (!child_ended)
        return ::testing::AssertionFailure() << "the child outlived its process";
    if (!helper_ended)
        return ::testing::AssertionFailure() << "the child's helper outlived the crash";
    return ::testing::AssertionSuccess();
}

TEST(PlatSpawn, BoundChildEndsWithItsProcess)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    EXPECT_TRUE(child_ends_with(killed)) << "SIGKILL";
    EXPECT_TRUE(child_ends_with(crashed)) << "a crash whose handler never returns";
}

}   // namespace
