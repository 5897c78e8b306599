#include "platform/plat_signals.h"

#include "platform/plat_signals_local.h"

#include <pthread.h>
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

// Nothing to do: the write that met the closed pipe fails with EPIPE.
static void plat_on_broken_pipe(int) {}

static const int plat_close_signals[] = {SIGINT, SIGTERM, SIGHUP};

static sigset_t plat_close_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : plat_close_signals)
        sigaddset(&set, sig);
    return set;
}

int PLAT_watch_close_signals(int* flag)
{
    plat_close_flag = flag;
    struct sigaction sa = {};
    sa.sa_handler = plat_on_close_signal;
    sigemptyset(&sa.sa_mask);
    // Interrupted calls go on; the first signal restores the default action.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int sig : plat_close_signals)
        if (sigaction(sig, &sa, nullptr) != 0)
            return errno;
    sa.sa_handler = plat_on_broken_pipe;
    sa.sa_flags = SA_RESTART;
    return sigaction(SIGPIPE, &sa, nullptr) != 0 ? errno : 0;
}

void plat_block_close_signals(sigset_t* saved)
{
    const sigset_t set = plat_close_set();
    pthread_sigmask(SIG_BLOCK, &set, saved);
}

void plat_restore_signal_mask(const sigset_t& saved)
{
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

bool plat_close_wait_begin(sigset_t* saved, sigset_t* during)
{
    plat_block_close_signals(saved);
    *during = *saved;
    for (int sig : plat_close_signals)
        sigdelset(during, sig);
    int* flag = plat_close_flag;
    return flag && *static_cast<volatile int*>(flag) != 0;
}
