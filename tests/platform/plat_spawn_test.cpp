// Helper programs beside the frame: the answer read piece by piece without
// waiting, the exit status of a cancel and of a signal, a start that fails,
// and a kill that ends the child with what it started and reaps it.
#include "platform/plat_spawn.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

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

}   // namespace
