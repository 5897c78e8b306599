// PCNXSocket against real loopback peers made with plain POSIX calls.
#include "files/pcnx_socket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/support/mirror.h"

namespace {

// A listening POSIX socket on 127.0.0.1 and a free port.
struct Peer {
    int listener = -1;
    uint16_t port = 0;
    Peer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 8);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Peer() { ::close(listener); }
    int accept_one() { return ::accept(listener, nullptr, nullptr); }
};

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// Polls until the state leaves "connecting" (or 5 s pass).
uint8_t settle(PCNXSocket& s)
{
    for (int i = 0; i < 5000; ++i) {
        uint8_t st = s.poll_state();
        if (st != PCNX_connecting)
            return st;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return s.poll_state();
}

// Reads until `want` bytes, the end of the stream or a failure (5 s at most).
std::string read_some(PCNXSocket& s, size_t want)
{
    std::string got;
    char buf[256];
    for (int i = 0; i < 5000 && got.size() < want; ++i) {
        int n = s.read(buf, sizeof buf);
        if (n > 0)
            got.append(buf, size_t(n));
        else if (n < 0 || s.at_eof())
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
}

// A connected pair: our socket and the peer's accepted descriptor.
struct Pair {
    Peer peer;
    PCNXSocket sock{0, false};
    int remote = -1;
    Pair()
    {
        sock.connect(kLoopback, peer.port);
        remote = peer.accept_one();
    }
    ~Pair()
    {
        if (remote >= 0)
            ::close(remote);
    }
};

}  // namespace

TEST(PcnxSocket, RefusedConnectEndsClosedWithoutError)
{
    uint16_t port = mirror_free_port();   // nothing listens there
    PCNXSocket s(0, false);
    int r = s.connect(kLoopback, port);
    EXPECT_TRUE(r == EINPROGRESS || r == ECONNREFUSED) << r;
    if (r == EINPROGRESS) {
        EXPECT_EQ(settle(s), PCNX_closed);
        EXPECT_EQ(s.last_error(), 0);
        EXPECT_EQ(s.connect_error(), ECONNREFUSED);   // kept apart, for the reports
        EXPECT_EQ(s.poll_state(), PCNX_closed);   // never leaves 4
    } else {
        EXPECT_EQ(s.poll_state(), PCNX_error);
    }
}

TEST(PcnxSocket, ConnectedStaysConnectedAfterGracefulClose)
{
    Pair p;
    ASSERT_GE(p.remote, 0);
    ASSERT_EQ(settle(p.sock), PCNX_connected);
    EXPECT_EQ(p.sock.write("ping", 4), 4);
    char buf[8] = {};
    ASSERT_EQ(::recv(p.remote, buf, 4, MSG_WAITALL), 4);
    EXPECT_STREQ(buf, "ping");

    ASSERT_EQ(::send(p.remote, "hello", 5, 0), 5);
    ::close(p.remote);
    p.remote = -1;
    EXPECT_EQ(read_some(p.sock, 5), "hello");
    char c;
    int n = 0;
    for (int i = 0; i < 1000 && !p.sock.at_eof(); ++i)
        n = p.sock.read(&c, 1);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(p.sock.at_eof());
    EXPECT_EQ(p.sock.poll_state(), PCNX_connected);
}

// The peer sends only once the read has returned (or after 10 s, should it
// still wait): a read that waited would take those bytes, so the test tells
// a read that does not wait by what it gives, not by how soon it returns.
TEST(PcnxSocket, ReadWithNothingWaitingReturnsZeroAtOnce)
{
    Pair p;
    ASSERT_EQ(settle(p.sock), PCNX_connected);
    std::atomic<bool> returned{false};
    std::thread late([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!returned && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::send(p.remote, "late", 4, 0);
    });
    char buf[16];
    EXPECT_EQ(p.sock.read(buf, sizeof buf), 0);
    returned = true;
    late.join();
    EXPECT_FALSE(p.sock.at_eof());
    EXPECT_EQ(p.sock.poll_state(), PCNX_connected);
    EXPECT_EQ(read_some(p.sock, 4), "late");
}

TEST(PcnxSocket, ResetMakesReadAndWriteCloseWithoutError)
{
    for (bool on_read : {true, false}) {
        SCOPED_TRACE(on_read ? "read" : "write");
        Pair p;
        ASSERT_EQ(settle(p.sock), PCNX_connected);
        linger lg{1, 0};
        ::setsockopt(p.remote, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        ::close(p.remote);   // sends a reset
        p.remote = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        char buf[64] = {};
        int n = 0;
        for (int i = 0; i < 100 && n >= 0; ++i)
            n = on_read ? p.sock.read(buf, sizeof buf) : p.sock.write(buf, sizeof buf);
        EXPECT_EQ(n, -1);
        EXPECT_EQ(p.sock.poll_state(), PCNX_closed);
        EXPECT_EQ(p.sock.last_error(), 0);
    }
}

TEST(PcnxSocket, FailedConstructionIsErrorAndStaysPollable)
{
    Peer peer;   // holds the port, so binding to it fails
    PCNXSocket s(peer.port, false);
    EXPECT_EQ(s.poll_state(), PCNX_error);
    EXPECT_EQ(s.last_error(), EADDRINUSE);
    s.connect(kLoopback, peer.port);
    EXPECT_EQ(s.poll_state(), PCNX_error);
}

TEST(PcnxSocket, ListeningSocketSeesWaitingPeer)
{
    uint16_t port = mirror_free_port();
    PCNXSocket l(port, true);
    ASSERT_EQ(l.poll_state(), PCNX_idle);
    PCNXSocket c(0, false);
    c.connect(kLoopback, port);
    uint8_t st = PCNX_idle;
    for (int i = 0; i < 2000 && st == PCNX_idle; ++i) {
        st = l.poll_state();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(st, PCNX_connecting);
}

// Address text is its address at once, IPv6 bare or in brackets; a name
// goes to the name service, and one it does not know brings the system's
// reason and no address.
TEST(PcnxSocket, LookupTakesAddressTextAndReportsUnknownWithReason)
{
    struct Case {
        const char* host;
        const char* want;   // the first address as text; "*": any; "": none
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"10.1.2.3", "10.1.2.3"},
        {"fd00::1", "fd00::1"},
        {"[fd00::1]", "fd00::1"},
        {"[::1]", "::1"},
        {"localhost", "*"},
        {"no-such-host.invalid", ""},
        {"[no-such-host.invalid]", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const PLAT_lookup_result got = PCNXSocket::lookup(c.host);
        PLAT_sock_address literal;
        const bool is_literal = PCNXSocket::literal(c.host, &literal);
        if (std::string(c.want).empty()) {
            EXPECT_TRUE(got.addresses.empty());
            EXPECT_FALSE(got.reason.empty());
            EXPECT_FALSE(is_literal);
        } else if (std::string(c.want) == "*") {
            EXPECT_FALSE(got.addresses.empty());
            EXPECT_FALSE(is_literal);
        } else {
            ASSERT_EQ(got.addresses.size(), 1u);
            EXPECT_EQ(PLAT_sock_address_text(got.addresses[0]), c.want);
            EXPECT_TRUE(is_literal);
            EXPECT_EQ(PLAT_sock_address_text(literal), c.want);
            EXPECT_TRUE(got.reason.empty());
        }
    }
}
