// A poll that finds nothing new allocates nothing: this program counts the C
// library's allocations (its own malloc family in front of the library's)
// around polls of downloads that wait on a silent peer.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <gtest/gtest.h>
#include <thread>

#include "core/hl_log.h"
#include "files/http.h"
#include "tests/support/mirror.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HTTP_IDLE_COUNTS 0   // the sanitizers own the allocator
#else
#define HTTP_IDLE_COUNTS 1
#endif

static std::atomic<long> idle_allocations{0};
static std::atomic<bool> idle_counting{false};

#if HTTP_IDLE_COUNTS
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

extern "C" void* malloc(size_t n)
{
    if (idle_counting.load(std::memory_order_relaxed))
        ++idle_allocations;
    return __libc_malloc(n);
}

extern "C" void* calloc(size_t n, size_t m)
{
    if (idle_counting.load(std::memory_order_relaxed))
        ++idle_allocations;
    return __libc_calloc(n, m);
}

extern "C" void* realloc(void* p, size_t n)
{
    if (idle_counting.load(std::memory_order_relaxed))
        ++idle_allocations;
    return __libc_realloc(p, n);
}
#endif

TEST(HttpIdle, PollThatFindsNothingAllocatesNothing)
{
    if (!HTTP_IDLE_COUNTS)
        GTEST_SKIP() << "allocations are not counted under a sanitizer";
    MirrorTempDir root, out;
    root.write("files.example/a folder with a long name/and a long file name.bin",
               std::string(100000, 'z'));
    MirrorServer mirror(root.path());
    ASSERT_TRUE(mirror.ok());
    ASSERT_EQ(HL_log_open(out.path() + "/log.txt"), 0);
    const std::string server = "files.example";
    const std::string path = "/a folder with a long name/and a long file name.bin";
    const std::string local = out.path() + "/a rather long local file name.bin";
    const int cut = 50000;   // body bytes the stalled answer sends
    for (const char* kind : {"stall_head", "stall_body"}) {
        SCOPED_TRACE(kind);
        mirror.fault("*", "*", kind, -1, cut);
        mirror_use_as_proxy(mirror);
        // Until the peer has the request and has sent what it will send
        // (20 s only as a guard against a hang).
        const size_t asked = mirror.requests().size();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            ASSERT_EQ(HTTP_poll_download(3, server, path, local, HTTP_no_body_limit), HTTP_running);
            HTTP_connection* c = HTTP_client.connections[3];
            if (c && mirror_silent_answer_in(*c, kind, cut) && mirror.requests().size() > asked)
                break;
            ASSERT_LT(std::chrono::steady_clock::now(), end);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        idle_allocations = 0;
        idle_counting = true;
        for (int i = 0; i < 10000; ++i)
            HTTP_poll_download(3, server, path, local, HTTP_no_body_limit);
        idle_counting = false;
        EXPECT_EQ(idle_allocations.load(), 0);
        EXPECT_EQ(HTTP_poll_download(3, server, path, local, HTTP_no_body_limit), HTTP_running);
    }
    HTTP_reset_client();
    HL_log_close();
}
