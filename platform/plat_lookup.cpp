// plat_lookup: detached lookup threads sharing a reference-counted record.
#include "platform/plat_lookup.h"

#include "platform/plat_signals_local.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

struct PLAT_lookup {
    std::string host;              // set before the thread starts, read-only after
    PLAT_lookup_result result;     // written by the thread before `done`
    std::atomic<bool> done{false}; // the result is written
};

// The wake handle: made once, never closed, since a lookup thread still
// running at exit may write to it (close-on-exec: no child gets it).
static int plat_wake_fd()
{
    static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

static void plat_lookup_ended(PLAT_lookup& l)
{
    l.done.store(true, std::memory_order_release);
    const uint64_t one = 1;
    if (plat_wake_fd() >= 0)
        [[maybe_unused]] ssize_t n = ::write(plat_wake_fd(), &one, sizeof one);
}

PLAT_lookup_ref PLAT_lookup_start(const std::string& host, PLAT_lookup_fn fn)
{
    PLAT_lookup_ref l = std::make_shared<PLAT_lookup>();
    l->host = host;
    plat_wake_fd();   // made here, on the caller's thread, before any lookup ends
    sigset_t saved;
    plat_block_close_signals(&saved);   // the thread starts with them blocked
    try {
        std::thread([l, fn] {
            l->result = fn(l->host.c_str());
            plat_lookup_ended(*l);
        }).detach();
    } catch (const std::system_error& e) {
        l->result.reason = std::strerror(e.code().value());
        plat_lookup_ended(*l);
    }
    plat_restore_signal_mask(saved);
    return l;
}

bool PLAT_lookup_done(const PLAT_lookup& l)
{
    return l.done.load(std::memory_order_acquire);
}

const PLAT_lookup_result& PLAT_lookup_result_of(const PLAT_lookup& l)
{
    return l.result;
}

const std::string& PLAT_lookup_host(const PLAT_lookup& l)
{
    return l.host;
}

int PLAT_lookup_wake_handle()
{
    return plat_wake_fd() >= 0 ? plat_wake_fd() : PLAT_SOCK_INVALID;
}

void PLAT_lookup_wake_drain()
{
    uint64_t count = 0;
    if (plat_wake_fd() >= 0)
        [[maybe_unused]] ssize_t n = ::read(plat_wake_fd(), &count, sizeof count);
}
