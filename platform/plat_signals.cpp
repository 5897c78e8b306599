#include "platform/plat_signals.h"

#include <signal.h>

#include <cerrno>
#include <initializer_list>

// The flag the handlers set; written once at install, read by the handlers.
static int* volatile plat_close_flag = nullptr;

static void plat_on_close_signal(int)
{
    int* flag = plat_close_flag;
    if (flag)
        *static_cast<volatile int*>(flag) = 1;
}

int PLAT_watch_close_signals(int* flag)
{
    plat_close_flag = flag;
    struct sigaction sa = {};
    sa.sa_handler = plat_on_close_signal;
    sigemptyset(&sa.sa_mask);
    // Interrupted calls go on; the first signal restores the default action.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        if (sigaction(sig, &sa, nullptr) != 0)
            return errno;
    return 0;
}
