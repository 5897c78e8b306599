// Close signals as a flag the main loop reads.
#include "platform/plat_signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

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

}  // namespace
