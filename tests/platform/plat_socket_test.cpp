// PLAT_sock_wait over real loopback connections: our non-blocking sockets on
// one side, a peer made with plain POSIX calls on the other. Time bounds are
// loose: "at once" is well under the time-out given, "waited" is at least
// half of it.
#include "platform/plat_socket.h"

#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/support/mirror.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0)
{
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// A connection: `ours` made by the platform layer to a listener of its own
// on a free port, and `theirs`, the listener's accepted end.
struct Connection {
    int listener = PLAT_SOCK_INVALID, ours = PLAT_SOCK_INVALID, theirs = -1;
    Connection()
    {
        int err = 0;
        const uint16_t port = mirror_free_port();
        listener = PLAT_sock_create(&err);
        if (PLAT_sock_bind_any(listener, port) != 0 || PLAT_sock_listen(listener) != 0)
            return;
        ours = PLAT_sock_create(&err);
        PLAT_sock_connect(ours, htonl(INADDR_LOOPBACK), port);
        PLAT_sock_wait_item waiting;
        waiting.sock = listener;
        waiting.readable = true;
        PLAT_sock_wait(&waiting, 1, 10'000'000);
        theirs = ::accept(listener, nullptr, nullptr);
    }
    ~Connection()
    {
        PLAT_sock_close(ours);
        if (theirs >= 0)
            ::close(theirs);
        PLAT_sock_close(listener);
    }
    PLAT_sock_wait_item readable() const
    {
        PLAT_sock_wait_item item;
        item.sock = ours;
        item.readable = true;
        return item;
    }
};

TEST(PlatSocketWait, ReadySocketReturnsAtOnceAndOnlyItIsMarked)
{
    Connection quiet, busy;
    ASSERT_GE(quiet.theirs, 0);
    ASSERT_GE(busy.theirs, 0);
    ASSERT_EQ(::send(busy.theirs, "x", 1, 0), 1);
    PLAT_sock_wait_item items[2] = {quiet.readable(), busy.readable()};
    const auto t0 = clock_type::now();
    EXPECT_EQ(PLAT_sock_wait(items, 2, 10'000'000), 1);
    EXPECT_LT(seconds_since(t0), 5.0);
    EXPECT_FALSE(items[0].ready);
    EXPECT_TRUE(items[1].ready);

    // A connected socket has room to send: a wait for writing ends at once.
    PLAT_sock_wait_item out;
    out.sock = quiet.ours;
    out.writable = true;
    EXPECT_EQ(PLAT_sock_wait(&out, 1, 10'000'000), 1);
    EXPECT_TRUE(out.ready);
}

TEST(PlatSocketWait, IdleSocketOrNoSocketWaitsForTheTimeout)
{
    Connection c;
    ASSERT_GE(c.theirs, 0);
    PLAT_sock_wait_item item = c.readable();
    auto t0 = clock_type::now();
    EXPECT_EQ(PLAT_sock_wait(&item, 1, 60'000), 0);
    EXPECT_GE(seconds_since(t0), 0.03);
    EXPECT_FALSE(item.ready);

    t0 = clock_type::now();
    EXPECT_EQ(PLAT_sock_wait(nullptr, 0, 60'000), 0);   // a plain rest
    EXPECT_GE(seconds_since(t0), 0.03);

    t0 = clock_type::now();
    EXPECT_EQ(PLAT_sock_wait(&item, 1, 0), 0);          // a look
    EXPECT_LT(seconds_since(t0), 5.0);
}

TEST(PlatSocketWait, PeerClosingWakesAWaitingReader)
{
    Connection c;
    ASSERT_GE(c.theirs, 0);
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(c.theirs);
        c.theirs = -1;
    });
    PLAT_sock_wait_item item = c.readable();
    const auto t0 = clock_type::now();
    const int n = PLAT_sock_wait(&item, 1, 20'000'000);
    const double waited = seconds_since(t0);
    closer.join();
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(item.ready);
    EXPECT_LT(waited, 10.0);
    char buf[4];
    EXPECT_EQ(PLAT_sock_recv(c.ours, buf, sizeof buf), 0);   // the end of the stream
}

TEST(PlatSocketWait, RefusedConnectWakesAWaitingWriter)
{
    int err = 0;
    const int s = PLAT_sock_create(&err);
    ASSERT_NE(s, PLAT_SOCK_INVALID);
    PLAT_sock_connect(s, htonl(INADDR_LOOPBACK), mirror_free_port());
    PLAT_sock_wait_item item;
    item.sock = s;
    item.writable = true;
    const auto t0 = clock_type::now();
    EXPECT_EQ(PLAT_sock_wait(&item, 1, 20'000'000), 1);
    EXPECT_LT(seconds_since(t0), 10.0);
    EXPECT_TRUE(item.ready);
    int so_error = 0;
    EXPECT_EQ(PLAT_sock_poll_connect(s, &so_error), PLAT_SOCK_FAILED);
    PLAT_sock_close(s);
}

}  // namespace
