// HTTP_wait while a host-name lookup runs on its thread: the wait sleeps
// until the lookup ends (or its time is up) instead of returning at once, so
// a caller that waits in a loop uses next to no processor time. The resolver
// is a stand-in that blocks until the test lets it answer.
#include "files/http_wait.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>

#include "core/hl_log.h"
#include "graphics/frame_clock.h"
#include "installer/app/app_startup.h"
#include "tests/support/mirror.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The stand-in resolver's gate: closed, every lookup blocks until it opens.
std::mutex gate_lock;
std::condition_variable gate_moved;
bool gate_open = true;

void set_gate(bool open)
{
    std::lock_guard<std::mutex> hold(gate_lock);
    gate_open = open;
    gate_moved.notify_all();
}

PLAT_lookup_result gated_lookup(const char*)
{
    std::unique_lock<std::mutex> hold(gate_lock);
    gate_moved.wait(hold, [] { return gate_open; });
    PLAT_lookup_result r;
    r.addresses.push_back(PLAT_sock_ipv4(htonl(INADDR_LOOPBACK)));
    return r;
}

double cpu_seconds()
{
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double seconds_since(clock_type::time_point t0)
{
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// Puts the client back as the other tests want it, the gate opened first so
// that no lookup stays blocked, also when a test stops half-way.
struct ClientRestore {
    ~ClientRestore()
    {
        set_gate(true);
        HTTP_reset_client();
        APP_connect_layers();
        HL_log_close();
    }
};

}  // namespace

TEST(HttpWait, LookupOnItsThreadIsWaitedOnNotSpunOn)
{
    MirrorTempDir root, out;
    root.write("files.example/small.txt", "small");
    root.write("other.example/small.txt", "other");
    MirrorServer mirror(root.path());
    ASSERT_TRUE(mirror.ok());
    ASSERT_EQ(HL_log_open(out.path() + "/log.txt"), 0);
    mirror_use_as_proxy(mirror);
    HTTP_client.proxy_host.clear();   // straight to the mirror's port: both names are looked up
    HTTP_hooks hooks;
    hooks.now = FRAME_now;
    hooks.lookup = gated_lookup;
    HTTP_set_hooks(hooks);
    const ClientRestore restore;

    // Index 4 has its connection, waiting on a peer that never answers;
    // index 3's lookup blocks.
    mirror.fault("files.example", "/small.txt", "stall_head");
    const std::string local = out.path() + "/got.txt";
    const auto guard = clock_type::now();
    const HTTP_connection_index four = 4;
    while (HTTP_waits_for(4).kind != HTTP_wait_readable && seconds_since(guard) < 20) {
        ASSERT_EQ(HTTP_poll_download(4, "files.example", "/small.txt", local, HTTP_no_body_limit), HTTP_running);
        HTTP_wait(&four, 1, 0.01);
    }
    ASSERT_EQ(HTTP_waits_for(4).kind, HTTP_wait_readable);
    set_gate(false);
    ASSERT_EQ(HTTP_poll_download(3, "other.example", "/small.txt", local, HTTP_no_body_limit), HTTP_running);
    EXPECT_EQ(HTTP_waits_for(3).kind, HTTP_wait_lookup);

    const HTTP_connection_index both[] = {3, 4};
    for (size_t count : {1, 2}) {
        SCOPED_TRACE(count == 1 ? "the lookup alone" : "the lookup and a socket");
        const double cpu0 = cpu_seconds();
        const auto t0 = clock_type::now();
        int waits = 0, woken = 0;
        while (seconds_since(t0) < 1.0) {
            woken += HTTP_wait(both, count, 0.25) ? 1 : 0;
            ++waits;
        }
        const double cpu = cpu_seconds() - cpu0;
        EXPECT_EQ(woken, 0);
        EXPECT_LT(cpu, 0.05 * seconds_since(t0)) << waits << " waits";
    }

    // The lookup's end ends the wait at once, and the download goes on.
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        set_gate(true);
    });
    const auto t0 = clock_type::now();
    EXPECT_TRUE(HTTP_wait(both, 2, 20.0));
    opener.join();
    EXPECT_LT(seconds_since(t0), 10.0);
    EXPECT_TRUE(HTTP_lookup_done(3));
    HTTP_result r;
    while ((r = HTTP_poll_download(3, "other.example", "/small.txt", local, HTTP_no_body_limit)) == HTTP_running &&
           seconds_since(t0) < 20)
        HTTP_wait(both, 1, 0.1);
    EXPECT_EQ(r, HTTP_done);
    EXPECT_EQ(out.read("got.txt"), "other");
}
