// The HTTP client: connections and their requests, and HTTP_poll_download
// against the loopback mirror (faults, reuse, time-outs) and a real nginx.
#include "files/http.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "core/thread_pool.h"
#include "files/file_error.h"
#include "graphics/frame_clock.h"
#include "installer/app/app_startup.h"
#include "tests/support/mirror.h"
#include "tests/support/nginx.h"

namespace {

const uint64_t kNoLimit = HTTP_no_body_limit;
const std::string kAgent = "User-agent: Installer-IBM/Volnair Web Demo Installer 2.06r1\r\n";

std::string expected_request(const std::string& server, const std::string& wire_path)
{
    return "GET http://" + server + wire_path + " HTTP/1.1\r\nHost: " + server + "\r\n" +
           kAgent + "\r\n";
}

}  // namespace

TEST(Http, RequestBytesFollowTheWireFormat)
{
    struct Case {
        const char* path;
        bool post;
        const char* body;
        std::string want;
    } cases[] = {
        {"/a b/c%d e", false, nullptr,
         "GET http://srv/a%20b/c%d%20e HTTP/1.1\r\nHost: srv\r\nUser-agent: u\r\nZed: z\r\n\r\n"},
        {"/p", true, "k=v",
         "POST http://srv/p HTTP/1.1\r\nHost: srv\r\nUser-agent: u\r\nZed: z\r\n"
         "Content-Length: 3\r\n\r\nk=v"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.path);
        HTTP_connection c;
        c.pending = "stale";
        HTTP_send_request(c, tc.path, tc.post, {{"Zed", "z"}, {"User-agent", "u"}, {"Host", "srv"}},
                          tc.body, tc.body ? int(strlen(tc.body)) : 0, nullptr);
        EXPECT_EQ(c.request, tc.want);
        EXPECT_TRUE(c.pending.empty());
        EXPECT_EQ(c.status, 0);
        EXPECT_EQ(c.content_length, -1);
    }
}

TEST(Http, ConnectionWithoutAddressReportsNoServer)
{
    HTTP_connection* c = HTTP_connection_open(0, 80);
    EXPECT_EQ(c->socket, nullptr);
    EXPECT_EQ(c->GetOSErr(), 20011);
    EXPECT_TRUE(c->IsErr());
    EXPECT_EQ(c->GetStat(), HTTP_stat_no_socket);
    HTTP_connection_close(c);
    HTTP_connection bare;
    EXPECT_EQ(bare.GetOSErr(), 20009);
}

// Activity is stamped with the program's clock hook (the frame clock, held
// still here) and, with no hook set, with the core clock's seconds.
TEST(Http, ActivityIsStampedWithTheClockHook)
{
    FRAME_set_now(1234.5f);
    HTTP_connection* framed = HTTP_connection_open(0, 80);
    EXPECT_EQ(framed->last_activity, 1234.5f);
    HTTP_connection_close(framed);
    HTTP_set_hooks(HTTP_hooks{});
    const double before = HL_seconds();
    HTTP_connection* plain = HTTP_connection_open(0, 80);
    EXPECT_GE(plain->last_activity, float(before) - 0.001f);
    EXPECT_LE(plain->last_activity, float(HL_seconds()) + 0.001f);
    HTTP_connection_close(plain);
    APP_connect_layers();
    FRAME_set_now(0);
}

// ---------------------------------------------------------------------------
// Polling against the mirror.

namespace {

class HttpPoll : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new MirrorTempDir;
        root_->write("files.example/a/b c.txt", "hello world\n");
        root_->write("files.example/big.bin", big_body());
        root_->write("files.example/small.txt", "small");
        root_->write("127.0.0.1/direct.txt", "straight to the server\n");
        mirror_ = new MirrorServer(root_->path());
    }
    static void TearDownTestSuite()
    {
        delete mirror_;
        delete root_;
    }
    static std::string big_body()
    {
        std::string s;
        for (int i = 0; s.size() < 300000; ++i)
            s += std::to_string(i) + ",";
        return s;
    }

    void SetUp() override
    {
        ASSERT_TRUE(mirror_->ok());
        mirror_->clear();
        mirror_use_as_proxy(*mirror_);
        ASSERT_EQ(HL_log_open(tmp_.path() + "/log.txt"), 0);
    }
    void TearDown() override
    {
        HTTP_reset_client();
        HL_log_close();
    }

    std::string local(const std::string& name) const { return tmp_.path() + "/" + name; }
    std::string log() const
    {
        HL_log.flush();
        return tmp_.read("log.txt");
    }

    // Polls until the result is not "running" or `ms` of real time pass.
    HTTP_result poll(uint32_t k, const std::string& server, const std::string& path,
                     const std::string& file, int ms = 5000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        HTTP_result r;
        while ((r = HTTP_poll_download(k, server, path, local(file), limit_)) == HTTP_running &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return r;
    }

    // Polls until `reached` holds for index k's connection while the
    // download still runs; false when it ended first. The wait is for that
    // state, however long the peer takes (20 s of real time only as a guard
    // against a hang).
    bool poll_until(uint32_t k, const std::string& server, const std::string& path, const std::string& file,
                    const std::function<bool(HTTP_connection&)>& reached)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (HTTP_poll_download(k, server, path, local(file), limit_) == HTTP_running) {
            HTTP_connection* c = HTTP_client.connections[k];
            if (c && reached(*c))
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    static MirrorTempDir* root_;
    static MirrorServer* mirror_;
    MirrorTempDir tmp_;
    uint64_t limit_ = kNoLimit;   // the body limit poll() passes
};

MirrorTempDir* HttpPoll::root_ = nullptr;
MirrorServer* HttpPoll::mirror_ = nullptr;

std::string error_block(const std::string& file, const std::string& server,
                        const std::string& path, int done, int complete, int err, int stat,
                        int os_err, const std::string& response)
{
    return "HTTP Error for " + file + "\n   server     =" + server + "\n   file       =" + path +
           "\n   IsDone     =" + std::to_string(done) + "\n   IsComplete =" +
           std::to_string(complete) + "\n   IsErr      =" + std::to_string(err) +
           "\n   GetStat    =" + std::to_string(stat) + "\n   GetOSErr   =" +
           std::to_string(os_err) + "\n   response   =" + response + "\n\n";
}

}  // namespace

TEST_F(HttpPoll, SendsExactRequestThroughProxyAndStraight)
{
    struct Case {
        bool proxy;
        const char* server;
        const char* path;
        const char* wire;
        const char* body;
    } cases[] = {
        {true, "files.example", "/a/b c.txt", "/a/b%20c.txt", "hello world\n"},
        {false, "127.0.0.1", "\\direct.txt", "/direct.txt", "straight to the server\n"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.server);
        mirror_->clear();
        HTTP_reset_client();
        HTTP_client.proxy_host = tc.proxy ? "127.0.0.1" : "";
        HTTP_client.proxy_port = mirror_->port();   // a port without proxy host serves the server
        EXPECT_EQ(poll(0, tc.server, tc.path, "out.txt"), HTTP_done);
        EXPECT_EQ(tmp_.read("out.txt"), tc.body);
        auto reqs = mirror_->requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].bytes, expected_request(tc.server, tc.wire));
    }
    EXPECT_EQ(log(), "");
}

TEST_F(HttpPoll, PortComesFromProxyPortNumber)
{
    const uint16_t free_port = mirror_free_port();
    struct Case {
        int setting;
        uint16_t port;
        const char* text = "";         // the port text beside the number
        const char* named = nullptr;   // how the log names a port not used; null: the number
    } cases[] = {{0, 80},
                 {free_port, free_port},
                 {65535, 65535},
                 {-1, 80},
                 {65536 + free_port, 80},
                 {-1, 80, "abc", "\"abc\""},   // the number of a text that is no number
                 {70000, 80, "70000"}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.setting);
        // A number that is no port is not used, and said so once.
        ASSERT_EQ(HL_log_open(tmp_.path() + "/log.txt"), 0);
        HTTP_reset_client();
        HTTP_client.proxy_port = tc.setting;
        HTTP_client.proxy_port_text = tc.text;
        EXPECT_EQ(HTTP_request_port(), tc.port);
        EXPECT_EQ(HTTP_request_port(), tc.port);
        const bool bad = tc.setting != 0 && tc.port == 80;
        const std::string named = tc.named ? tc.named : std::to_string(tc.setting);
        EXPECT_EQ(log(), bad ? "HTTP: the proxy port " + named + " is not a port from 1 to 65535; port 80 is used.\n"
                             : std::string());
        // A silent listener on the expected port keeps the connection open.
        int l = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(tc.port);
        if (::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(l, 4) != 0) {
            ::close(l);
            std::printf("port %u cannot be taken here; case skipped\n", unsigned(tc.port));
            continue;
        }
        HTTP_reset_client();
        HTTP_client.proxy_host = "127.0.0.1";
        HTTP_client.proxy_port = tc.setting;
        EXPECT_TRUE(poll_until(3, "files.example", "/small.txt", "p.txt",
                               [](HTTP_connection& c) { return c.GetStat() == HTTP_stat_headers; }));
        ASSERT_NE(HTTP_client.connections[3], nullptr);
        EXPECT_EQ(HTTP_client.connections[3]->port, tc.port);
        EXPECT_EQ(HTTP_client.connections[3]->GetStat(), HTTP_stat_headers);   // connected, request sent
        HTTP_reset_client();
        ::close(l);
    }
}

// Address text needs no lookup: the first call opens the connection,
// queues the request and pumps, as it always did.
TEST_F(HttpPoll, FirstCallLooksUpOpensQueuesAndPumps)
{
    mirror_->fault("files.example", "/small.txt", "stall_head");   // no answer can end the call early
    EXPECT_EQ(HTTP_poll_download(7, "files.example", "/small.txt", local("s.txt"), kNoLimit), HTTP_running);
    EXPECT_EQ(HTTP_client.connections.size(), 8u);
    EXPECT_EQ(HTTP_client.resolver_calls.size(), 8u);
    EXPECT_EQ(HTTP_client.host_records.size(), 8u);
    ASSERT_NE(HTTP_client.connections[7], nullptr);
    ASSERT_EQ(HTTP_client.host_cache.at("127.0.0.1").addresses.size(), 1u);
    EXPECT_EQ(HTTP_client.host_cache.at("127.0.0.1").addresses[0], PLAT_sock_ipv4(htonl(0x7f000001)));
    EXPECT_EQ(HTTP_client.host_records[7].host, "127.0.0.1");   // the proxy was looked up
    EXPECT_EQ(HTTP_client.resolver_calls[7], nullptr);
}

// A name the name service does not know fails that try with the system's
// reason, logged once; the next try asks again, and a working proxy then
// carries it.
TEST_F(HttpPoll, UnknownNameFailsWithItsReasonAndIsAskedAgain)
{
    for (bool via_proxy : {false, true}) {
        SCOPED_TRACE(via_proxy ? "proxy" : "server");
        HTTP_reset_client();
        mirror_use_as_proxy(*mirror_);
        HTTP_client.proxy_host = via_proxy ? "no-such-proxy.invalid" : "";
        const std::string server = via_proxy ? "files.example" : "no-such-host.invalid";
        EXPECT_EQ(poll(1, server, "/small.txt", "x", 60000), HTTP_failed);   // the system's own name service
        EXPECT_EQ(HTTP_client.connections[1], nullptr);
        EXPECT_EQ(HTTP_client.host_cache.count(HTTP_client.proxy_host.empty() ? server : HTTP_client.proxy_host), 0u);
        const std::string reason = HTTP_client.host_records[1].reason;
        EXPECT_FALSE(reason.empty());
        const std::string said = via_proxy ? "We could not find the proxy no-such-proxy.invalid over the network: "
                                           : "We could not find the server over the network: ";
        EXPECT_EQ(HTTP_failure_text(1), said + reason);
        const std::string logged = std::string("HTTP: ") + (via_proxy ? "the proxy's name no-such-proxy.invalid"
                                                                      : "the name no-such-host.invalid") +
                                   " could not be looked up: " + reason + ".\n";
        EXPECT_NE(log().find(logged), std::string::npos) << log();
        if (via_proxy) {
            HTTP_client.proxy_host = "127.0.0.1";   // the next try takes the proxy as it is now
            EXPECT_EQ(poll(1, server, "/small.txt", "x"), HTTP_done);
        }
    }
}

TEST_F(HttpPoll, ControlBytesInServerOrPathAreNeverSent)
{
    const std::pair<std::string, std::string> cases[] = {
        {"files.example", "/a\r\nX-Evil: 1"},
        {"files.example", std::string("/nul\0x", 6)},
        {"files.example", "/tab\tx"},
        {"files example", "/small.txt"},
        {"files.example\n", "/small.txt"},
        {"", "/small.txt"},
        {"files.example", ""},
    };
    for (const auto& [server, path] : cases) {
        SCOPED_TRACE(server + "|" + path);
        EXPECT_EQ(HTTP_poll_download(0, server, path, local("c.txt"), kNoLimit), HTTP_failed);
    }
    EXPECT_TRUE(mirror_->requests().empty());
    EXPECT_EQ(HTTP_client.connections[0], nullptr);
    EXPECT_NE(log().find("HTTP: refused to request "), std::string::npos);
    EXPECT_EQ(poll(0, "files.example", "/small.txt", "c.txt"), HTTP_done);
}

TEST_F(HttpPoll, ErrorAnswersGiveTheErrorBlockAndTheIndexRecovers)
{
    struct Case {
        const char* kind;
        int stat;
        int status;
        const char* reason;
        std::string failure;   // HTTP_failure_text
    } cases[] = {
        {"404", 3, 404, "Injected", "status 404 Injected"},
        {"500", 3, 500, "Injected", "status 500 Injected"},
        {"reset", 3, 0, "", "the connection ended before the answer's headers"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.kind);
        HTTP_drop(4);   // a new connection: a request lost on a kept one would go out again
        mirror_->fault("files.example", "/small.txt", tc.kind, 1);
        std::remove(local("e.txt").c_str());
        ASSERT_EQ(HL_log_open(tmp_.path() + "/log.txt"), 0);
        EXPECT_EQ(poll(4, "files.example", "/small.txt", "e.txt"), HTTP_failed);
        EXPECT_EQ(HTTP_client.connections[4], nullptr);
        const bool answered = tc.status != 0;
        std::string want = error_block(local("e.txt"), "files.example", "/small.txt", 1,
                                       answered ? 1 : 0, 0, tc.stat, 0,
                                       std::string(tc.reason) + " (#" + std::to_string(tc.status) + ")");
        EXPECT_EQ(log(), want);
        EXPECT_EQ(HTTP_failure_text(4), tc.failure);
        EXPECT_EQ(poll(4, "files.example", "/small.txt", "e.txt"), HTTP_done);
        EXPECT_EQ(tmp_.read("e.txt"), "small");
    }
}

TEST_F(HttpPoll, SilentPeersTimeOutAfterSixtySecondsOfTheClock)
{
    const int cut = int(big_body().size() / 2);   // body bytes a stalled answer sends
    // A body without Content-Length is not cut short by the end of the
    // stream: it never completes, and only the idle limit ends it.
    const char* kinds[] = {"stall_head", "stall_body", "nolength"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        mirror_->fault("files.example", "/big.bin", kind, 1, cut);
        ASSERT_EQ(HL_log_open(tmp_.path() + "/log.txt"), 0);
        FRAME_set_now(100.0f);
        // The peer has the request and everything it sends is in, stamped
        // 100 s, before the clock moves.
        const size_t asked = mirror_->requests().size();
        ASSERT_TRUE(poll_until(5, "files.example", "/big.bin", "t.bin", [&](HTTP_connection& c) {
            return mirror_silent_answer_in(c, kind, cut) && mirror_->requests().size() > asked;
        }));
        FRAME_set_now(160.0f);   // exactly 60 s after the last activity
        EXPECT_EQ(HTTP_poll_download(5, "files.example", "/big.bin", local("t.bin"), kNoLimit), HTTP_running);
        FRAME_set_now(160.01f);
        EXPECT_EQ(HTTP_poll_download(5, "files.example", "/big.bin", local("t.bin"), kNoLimit), HTTP_failed);
        EXPECT_EQ(log(), "Timeout for " + local("t.bin") +
                             "\n   server     =files.example\n   file       =/big.bin\n\n");
        EXPECT_EQ(HTTP_client.connections[5], nullptr);
        EXPECT_EQ(HTTP_failure_text(5), "no progress for 60 s");
        EXPECT_EQ(poll(5, "files.example", "/big.bin", "t.bin"), HTTP_done);
        EXPECT_EQ(tmp_.read("t.bin"), big_body());
    }
}

// An answer the peer ends before it is whole fails at once, the clock held
// still: a header block cut anywhere, a connection closed without an
// answer, a body cut before its Content-Length. The error block names the
// cut, and the index fetches the whole file next.
TEST_F(HttpPoll, AnswersCutShortByTheEndFailAtOnce)
{
    const int64_t big = int64_t(big_body().size());
    const std::string of = " of " + std::to_string(big) + " body bytes";
    const struct {
        const char* kind;
        int arg;
        int complete;   // IsComplete in the error block
        std::string failure;
        std::string response;
    } cases[] = {
        {"drop", -1, 0, "the connection ended before the answer's headers", " (#0)"},
        {"cut_head", 10, 0, "the connection ended before the answer's headers", " (#0)"},
        {"cut_head", -1, 0, "the connection ended before the answer's headers", "OK (#200)"},
        {"short", 0, 0, "the connection ended after 0" + of, "OK (#200)"},
        {"short", int(big / 2), 0, "the connection ended after " + std::to_string(big / 2) + of, "OK (#200)"},
        {"short", int(big - 1), 0, "the connection ended after " + std::to_string(big - 1) + of, "OK (#200)"},
        {"badchunk", 2, 0, "the connection ended after 100 body bytes, before the last chunk", "OK (#200)"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.kind) + " " + std::to_string(tc.arg));
        ASSERT_EQ(HL_log_open(tmp_.path() + "/log.txt"), 0);
        std::remove(local("c.bin").c_str());
        mirror_->fault("files.example", "/big.bin", tc.kind, 1, tc.arg);
        FRAME_set_now(100.0f);
        EXPECT_EQ(poll(3, "files.example", "/big.bin", "c.bin"), HTTP_failed);
        EXPECT_EQ(FRAME_now(), 100.0f);
        EXPECT_EQ(HTTP_client.connections[3], nullptr);
        EXPECT_EQ(HTTP_failure_text(3), tc.failure);
        EXPECT_EQ(log(), error_block(local("c.bin"), "files.example", "/big.bin", 1, tc.complete, 0, 3, 0,
                                     tc.response));
        EXPECT_EQ(poll(3, "files.example", "/big.bin", "c.bin"), HTTP_done);
        EXPECT_EQ(tmp_.read("c.bin"), big_body());
    }
}

// A chunked body whose coding breaks fails at once, the clock held still,
// with a line saying how it broke; the file holds what came before.
TEST_F(HttpPoll, BrokenChunkedBodyFailsAtOnce)
{
    const struct {
        int how;   // the mirror's badchunk argument
        const char* problem;
    } cases[] = {
        {0, "the chunked body is broken: a chunk size line is not a hexadecimal size"},
        {1, "the chunked body is broken: a chunk or its size line does not end where it should"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.how);
        ASSERT_EQ(HL_log_open(tmp_.path() + "/log.txt"), 0);
        mirror_->fault("files.example", "/big.bin", "badchunk", 1, tc.how);
        FRAME_set_now(100.0f);
        EXPECT_EQ(poll(3, "files.example", "/big.bin", "b.bin"), HTTP_failed);
        EXPECT_EQ(FRAME_now(), 100.0f);
        EXPECT_EQ(HTTP_failure_text(3), tc.problem);
        EXPECT_EQ(log().rfind("HTTP: the answer for " + local("b.bin") + ": " + tc.problem + ".\nHTTP Error for ", 0),
                  0u)
            << log();
        EXPECT_NE(log().find("   GetOSErr   =" + std::to_string(EPROTO) + "\n"), std::string::npos);
        EXPECT_EQ(tmp_.read("b.bin"), big_body().substr(0, tc.how == 0 ? 100 : 110));
        EXPECT_EQ(poll(3, "files.example", "/big.bin", "b.bin"), HTTP_done);
        EXPECT_EQ(tmp_.read("b.bin"), big_body());
    }
}

TEST_F(HttpPoll, ArrivingBodyKeepsTheDownloadAlive)
{
    mirror_->fault("files.example", "/big.bin", "stall_body", 1, 1000);
    ASSERT_TRUE(poll_until(3, "files.example", "/big.bin", "t.bin",
                           [](HTTP_connection& c) { return mirror_silent_answer_in(c, "stall_body", 1000); }));
    // Headers and 1000 bytes arrived at 0 s; the clock then stands at 59 s
    // when more arrives would keep it going, but nothing more comes.
    FRAME_set_now(59.0f);
    EXPECT_EQ(HTTP_poll_download(3, "files.example", "/big.bin", local("t.bin"), kNoLimit), HTTP_running);
    EXPECT_EQ(HTTP_client.connections[3]->received, 1000);
    EXPECT_FLOAT_EQ(HTTP_client.connections[3]->last_activity, 0.0f);
    FRAME_set_now(60.5f);
    EXPECT_EQ(HTTP_poll_download(3, "files.example", "/big.bin", local("t.bin"), kNoLimit), HTTP_failed);
}

// A download dropped half-way never completes as a later request on its
// index: the next poll asks for its own file on a new connection.
TEST_F(HttpPoll, DroppedDownloadLeavesTheIndexToTheNextRequest)
{
    mirror_->fault("files.example", "/big.bin", "stall_body", 1, 1000);
    ASSERT_TRUE(poll_until(3, "files.example", "/big.bin", "t.bin",
                           [](HTTP_connection& c) { return mirror_silent_answer_in(c, "stall_body", 1000); }));
    HTTP_drop(3);
    EXPECT_EQ(HTTP_client.connections[3], nullptr);
    EXPECT_EQ(poll(3, "files.example", "/small.txt", "s.txt"), HTTP_done);
    EXPECT_EQ(tmp_.read("s.txt"), "small");
    EXPECT_EQ(tmp_.read("t.bin").size(), 1000u) << "the dropped file as far as it got";
}

TEST_F(HttpPoll, AwkwardButValidAnswersComplete)
{
    struct Case {
        const char* kind;
        const char* path;
        int arg;
        std::string body;
    } cases[] = {
        {"split", "/big.bin", 1400, big_body()},
        {"split", "/small.txt", 1, "small"},
        {"interim", "/small.txt", -1, "small"},
        {"interim", "/small.txt", 0, "small"},   // the final answer in the same receive
        {"close", "/small.txt", -1, "small"},
        {"lowercase", "/big.bin", -1, big_body()},   // "content-length:300000", "HTTP/1.1 200"
        {"lowercase", "/small.txt", 1, "small"},     // "HTTP/1.1 200 "
        {"chunked", "/big.bin", 7, big_body()},
        {"chunked", "/small.txt", 1, "small"},
        {"twolengths", "/big.bin", 0, big_body()},   // the same length twice
        {"folded", "/big.bin", -1, big_body()},      // "Content-Length:" CR LF TAB " 300000"
        {"emptyitems", "/big.bin", 3, big_body()},   // "chunked," and an empty field
        {"emptyitems", "/small.txt", 1, "small"},
        {"coding", "/small.txt", 1, "small"},        // identity
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(std::string(tc.kind) + " " + tc.path);
        mirror_->fault("files.example", tc.path, tc.kind, 1, tc.arg);
        EXPECT_EQ(poll(6, "files.example", tc.path, "w.bin"), HTTP_done);
        EXPECT_EQ(tmp_.read("w.bin"), tc.body);
    }
    EXPECT_EQ(log(), "");
}

// A Content-Length that is no plain decimal number, or two that differ,
// fails the answer at once as the server's failure, with nothing written:
// an empty one is no empty file, and the bytes past a shorter first length
// never open the next answer, which comes whole on a new connection.
TEST_F(HttpPoll, ContentLengthThatSaysNothingClearFailsTheAnswer)
{
    const struct {
        const char* kind;
        int arg;
        const char* said;    // the value as the failure quotes it
        const char* shown;   // as the log shows it; null: the same
    } cases[] = {
        {"badlength", 0, "many", nullptr},
        {"badlength", 1, "", nullptr},
        {"badlength", 2, "+5", nullptr},
        {"badlength", 3, "0x5", nullptr},
        {"badlength", 4, "5 bytes", nullptr},
        {"badlength", 5, "9223372036854775813", nullptr},
        {"badlength", 6, "5\x1b[2J", "5\\x1b[2J"},
        {"twolengths", 3, "2, 5", nullptr},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.kind) + " " + std::to_string(tc.arg));
        mirror_->clear();
        mirror_use_as_proxy(*mirror_);
        mirror_->fault("files.example", "/small.txt", tc.kind, 1, tc.arg);
        FRAME_set_now(100.0f);
        EXPECT_EQ(poll(3, "files.example", "/small.txt", "n.txt"), HTTP_failed);
        EXPECT_EQ(FRAME_now(), 100.0f);
        const auto problem = [](const char* value) {
            return std::string("the Content-Length \"") + value + "\" is not one plain decimal number";
        };
        EXPECT_EQ(HTTP_failure_text(3), problem(tc.said));
        EXPECT_NE(log().find("HTTP: the answer for " + local("n.txt") + ": " + problem(tc.shown ? tc.shown : tc.said) +
                             ".\n"),
                  std::string::npos);
        EXPECT_FALSE(tmp_.exists("n.txt"));
        EXPECT_EQ(poll(3, "files.example", "/a/b c.txt", "m.txt"), HTTP_done);
        EXPECT_EQ(tmp_.read("m.txt"), "hello world\n");
        const auto reqs = mirror_->requests();
        ASSERT_EQ(reqs.size(), 2u);
        EXPECT_NE(reqs[0].conn, reqs[1].conn);
    }
}

// Status and field lines the client does not read as the server meant
// them, a content coding it never asked for, and a 204 or 304 for a file:
// the answer fails at once as that server's failure, the clock held still,
// nothing written, with the cause in the failure text (and a line before
// the error block for the lines and codings). Server text in it stays as
// sent until written: the log shows it escaped.
TEST_F(HttpPoll, RefusedFieldLinesAndBodilessAnswersFailAtOnce)
{
    const struct {
        const char* kind;
        int arg;   // the mirror's argument
        const char* failure;
        bool line;
        const char* shown = nullptr;   // the failure as the log shows it; null: the same
    } cases[] = {
        {"fields", 0, "the Content-Length \"5 6\" is not one plain decimal number", true},   // unfolded
        {"fields", 1, "a field name in the header block ends in a blank before its colon", true},
        {"fields", 2, "the transfer coding \"chunked, gzip\" is not one this client reads", true},
        {"fields", 3, "status 204 No Content", false},
        {"fields", 4, "status 304 Not Modified", false},
        {"fields", 5, "the transfer coding \"x\x1b[5m\" is not one this client reads", true,
         "the transfer coding \"x\\x1b[5m\" is not one this client reads"},
        {"badstatus", 0, "the answer's first line \"HTTP/1.1 2x0 OK\" is no status line", true},
        {"badstatus", 1, "the answer's first line \"HTTP/1.1 2000 OK\" is no status line", true},
        {"badstatus", 2, "the answer's first line \"HTTP/1.1 200\x1b[5m\" is no status line", true,
         "the answer's first line \"HTTP/1.1 200\\x1b[5m\" is no status line"},
        {"coding", 0, "the content coding gzip is not read", true},
        {"coding", 2, "the content coding x-\x1b[5m is not read", true, "the content coding x-\\x1b[5m is not read"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.kind) + " " + std::to_string(tc.arg));
        mirror_->clear();
        mirror_use_as_proxy(*mirror_);
        ASSERT_EQ(HL_log_open(tmp_.path() + "/log.txt"), 0);
        std::remove(local("n.txt").c_str());
        mirror_->fault("files.example", "/small.txt", tc.kind, 1, tc.arg);
        FRAME_set_now(100.0f);
        EXPECT_EQ(poll(3, "files.example", "/small.txt", "n.txt"), HTTP_failed);
        EXPECT_EQ(FRAME_now(), 100.0f);
        EXPECT_EQ(HTTP_failure_text(3), tc.failure);
        const std::string line = "HTTP: the answer for " + local("n.txt") + ": " + (tc.shown ? tc.shown : tc.failure) + ".\n";
        EXPECT_EQ(log().find(line) != std::string::npos, tc.line) << log();
        EXPECT_NE(log().find("HTTP Error for " + local("n.txt")), std::string::npos);
        EXPECT_FALSE(tmp_.exists("n.txt"));
        EXPECT_EQ(poll(3, "files.example", "/small.txt", "n.txt"), HTTP_done);
        EXPECT_EQ(tmp_.read("n.txt"), "small");
    }
}

// A reason phrase reaches the failure text as sent and the log with its
// control characters escaped: a mirror neither sets a terminal's colours or
// title nor makes the log a binary file.
TEST_F(HttpPoll, ReasonPhraseIsShownEscaped)
{
    mirror_->fault("files.example", "/small.txt", "badreason", 1);
    EXPECT_EQ(poll(3, "files.example", "/small.txt", "r.txt"), HTTP_failed);
    const std::string shown = "Evil \\x1b]0;owned\\x07 \\x1b[31mred\\x00nul\\x7fdel\\x0dcr";
    EXPECT_EQ(HTTP_failure_text(3), std::string("status 503 Evil \x1b]0;owned\x07 \x1b[31mred") + '\0' + "nul\x7f" "del\rcr");
    EXPECT_NE(log().find("   response   =" + shown + " (#503)\n"), std::string::npos) << log();
    for (char raw : {'\x1b', '\x07', '\0', '\x7f', '\r'})
        EXPECT_EQ(log().find(raw), std::string::npos) << int(raw);
}

// Peers that would send without end: the download fails as soon as the
// header block or the body passes what it may be, long before any time-out,
// with a log line saying which, and the file never holds more than allowed.
TEST_F(HttpPoll, AnswersPastTheirLimitsFailAtOnce)
{
    const int64_t big = int64_t(big_body().size());
    struct Case {
        const char* kind;
        int arg;
        uint64_t limit;
        int64_t file_at_most;   // -1: no file is made
        const char* line;
        const char* failure;   // HTTP_failure_text
    } cases[] = {
        {"endless_head", -1, kNoLimit, -1, "HTTP: the answer for %s passed 262144 bytes of header block.\n",
         "the header block passed 262144 bytes"},
        {"endless_body", -1, uint64_t(big + 4096), big + 4096, "HTTP: the body for %s passed the %d bytes it may have.\n",
         "the body passed the %d bytes it may have"},
        {"liar", 1000000000, uint64_t(big + 4096), big + 4096, "HTTP: the body for %s passed the %d bytes it may have.\n",
         "the body passed the %d bytes it may have"},
        {"split", 1400, uint64_t(big - 1), big - 1, "HTTP: the body for %s passed the %d bytes it may have.\n",
         "the body passed the %d bytes it may have"},
        {"chunked", 3, uint64_t(big - 1), big - 1, "HTTP: the body for %s passed the %d bytes it may have.\n",
         "the body passed the %d bytes it may have"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.kind);
        ASSERT_EQ(HL_log_open(tmp_.path() + "/log.txt"), 0);
        std::remove(local("l.bin").c_str());
        mirror_->fault("files.example", "/big.bin", tc.kind, 1, tc.arg);
        limit_ = tc.limit;
        EXPECT_EQ(poll(3, "files.example", "/big.bin", "l.bin", 20000), HTTP_failed);
        EXPECT_EQ(HTTP_client.connections[3], nullptr);
        if (tc.file_at_most < 0)
            EXPECT_FALSE(tmp_.exists("l.bin"));
        else
            EXPECT_EQ(int64_t(tmp_.read("l.bin").size()), tc.file_at_most);
        char line[512];
        std::snprintf(line, sizeof line, tc.line, local("l.bin").c_str(), int(tc.limit));
        EXPECT_EQ(log().rfind(line, 0), 0u) << log();
        EXPECT_NE(log().find("HTTP Error for "), std::string::npos);
        std::snprintf(line, sizeof line, tc.failure, int(tc.limit));
        EXPECT_EQ(HTTP_failure_text(3), line);
    }
    // A body exactly as long as it may be is whole, and the index goes on;
    // a chunked one counts its decoded bytes.
    limit_ = uint64_t(big);
    EXPECT_EQ(poll(3, "files.example", "/big.bin", "l.bin"), HTTP_done);
    EXPECT_EQ(tmp_.read("l.bin"), big_body());
    mirror_->fault("files.example", "/big.bin", "chunked", 1, 5);
    EXPECT_EQ(poll(3, "files.example", "/big.bin", "l.bin"), HTTP_done);
    EXPECT_EQ(tmp_.read("l.bin"), big_body());
}

TEST_F(HttpPoll, ConnectionIsReusedExactlyWhenAllowed)
{
    struct Case {
        const char* first_fault;   // "" none
        bool same_index;
        bool reused;
        HTTP_result first = HTTP_done;
    } cases[] = {
        {"", true, true},
        {"lowercase", true, true},
        {"close", true, false},
        {"long", true, false, HTTP_failed},   // more body than announced
        {"", false, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(std::string(tc.first_fault) + (tc.same_index ? " same" : " other"));
        mirror_->clear();
        mirror_use_as_proxy(*mirror_);
        if (*tc.first_fault)
            mirror_->fault("files.example", "/small.txt", tc.first_fault, 1, 2);
        ASSERT_EQ(poll(3, "files.example", "/small.txt", "r1.txt"), tc.first);
        ASSERT_EQ(poll(tc.same_index ? 3 : 4, "files.example", "/a/b c.txt", "r2.txt"), HTTP_done);
        auto reqs = mirror_->requests();
        ASSERT_EQ(reqs.size(), 2u);
        EXPECT_EQ(reqs[0].conn == reqs[1].conn, tc.reused);
    }
}

// A server that ends a kept-alive connection while it lies idle: the next
// download goes out on a new connection instead of being lost on the old one.
TEST_F(HttpPoll, ConnectionEndedWhileIdleIsNotReused)
{
    mirror_->fault("files.example", "/small.txt", "idleclose", 1);
    ASSERT_EQ(poll(3, "files.example", "/small.txt", "i1.txt"), HTTP_done);
    HTTP_connection* c = HTTP_client.connections[3];
    ASSERT_NE(c, nullptr);
    // The peer's end is in flight: wait for it (20 s only as a guard against a hang).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (HTTP_connection_reusable(*c, c->addresses, c->port) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(HTTP_connection_reusable(*c, c->addresses, c->port));
    EXPECT_EQ(poll(3, "files.example", "/a/b c.txt", "i2.txt"), HTTP_done);
    EXPECT_EQ(tmp_.read("i2.txt"), "hello world\n");
    auto reqs = mirror_->requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_NE(reqs[0].conn, reqs[1].conn);
    EXPECT_EQ(log(), "");
}

// A server that ends the kept-alive connection just as the next request
// goes out: that request, which got no byte of an answer, goes out once
// more on a new connection; a second failure counts as usual.
TEST_F(HttpPoll, RequestLostOnAKeptConnectionIsSentOnceMore)
{
    for (bool again_fails : {false, true}) {
        SCOPED_TRACE(again_fails ? "the second try fails" : "the second try answers");
        mirror_->clear();
        mirror_use_as_proxy(*mirror_);
        ASSERT_EQ(HL_log_open(tmp_.path() + "/log.txt"), 0);
        mirror_->fault("files.example", "/small.txt", "idleclose", 1, 1);
        if (again_fails)
            mirror_->fault("files.example", "/big.bin", "drop", 1);
        ASSERT_EQ(poll(3, "files.example", "/small.txt", "k1.txt"), HTTP_done);
        EXPECT_EQ(poll(3, "files.example", "/big.bin", "k2.txt"), again_fails ? HTTP_failed : HTTP_done);
        const auto reqs = mirror_->requests();
        ASSERT_EQ(reqs.size(), 3u);
        EXPECT_EQ(reqs[0].conn, reqs[1].conn);
        EXPECT_NE(reqs[1].conn, reqs[2].conn);
        EXPECT_EQ(reqs[1].bytes, reqs[2].bytes);
        const std::string line = "HTTP: the kept-alive connection ended before answering for " + local("k2.txt") +
                                 "; the request goes out again on a new connection.\n";
        EXPECT_EQ(log().rfind(line, 0), 0u) << log();
        if (again_fails) {
            EXPECT_NE(log().find("HTTP Error for " + local("k2.txt")), std::string::npos);
            EXPECT_EQ(HTTP_client.connections[3], nullptr);
        } else {
            EXPECT_EQ(log(), line);
            EXPECT_EQ(tmp_.read("k2.txt"), big_body());
        }
    }
}

// The system's lookup, held until the test lets it go: a call that came
// back while it is held did not look the name up inline.
static std::atomic<bool> held_lookup_go{false};
static PLAT_lookup_result held_lookup(const char* host)
{
    while (!held_lookup_go.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return HTTP_resolve_task(host);
}

// A name is looked up on a thread of its own, whatever the worker pool.
TEST_F(HttpPoll, LookupsBesideTheWorkerPool)
{
    const HTTP_hooks before = HTTP_get_hooks();
    HTTP_hooks held = before;
    held.lookup = held_lookup;
    for (int workers : {0, 2}) {
        SCOPED_TRACE(workers);
        mirror_use_as_proxy(*mirror_);
        HTTP_client.proxy_host = "localhost";   // a name service lookup, not dotted text
        THREAD_pool = new UTL_threadpool(workers);
        held_lookup_go = false;
        HTTP_set_hooks(held);
        EXPECT_EQ(HTTP_poll_download(3, "files.example", "/small.txt", local("w1.txt"), kNoLimit), HTTP_running);
        EXPECT_NE(HTTP_client.resolver_calls[3], nullptr);   // not looked up inline
        held_lookup_go = true;
        HTTP_set_hooks(before);
        EXPECT_EQ(poll(3, "files.example", "/small.txt", "w1.txt"), HTTP_done);
        EXPECT_EQ(tmp_.read("w1.txt"), "small");
        // A new server name on an index that still holds its finished
        // connection: "done" must only ever mean the new file is there.
        EXPECT_EQ(poll(3, "127.0.0.1", "/direct.txt", "w2.txt"), HTTP_done);
        EXPECT_EQ(tmp_.read("w2.txt"), "straight to the server\n");
        EXPECT_EQ(HTTP_client.resolver_calls[3], nullptr);
        HTTP_reset_client();
        delete THREAD_pool;
        THREAD_pool = nullptr;
    }
}

TEST_F(HttpPoll, DoneIndexStartsOverForTheSamePath)
{
    EXPECT_EQ(poll(3, "files.example", "/small.txt", "d.txt"), HTTP_done);
    EXPECT_EQ(poll(3, "files.example", "/small.txt", "d.txt"), HTTP_done);
    EXPECT_EQ(mirror_->requests().size(), 2u);
}

TEST_F(HttpPoll, RefusedConnectAndUnwritableFileFail)
{
    HTTP_client.proxy_port = mirror_free_port();   // nothing listens there
    EXPECT_EQ(poll(3, "files.example", "/small.txt", "n.txt"), HTTP_failed);
    EXPECT_NE(log().find("   GetStat    =3\n"), std::string::npos);
    EXPECT_NE(log().find("   response   = (#0)\n"), std::string::npos);

    ASSERT_EQ(HL_log_open(tmp_.path() + "/log.txt"), 0);
    HTTP_reset_client();
    HTTP_client.proxy_host = "127.0.0.1";
    HTTP_client.proxy_port = mirror_->port();
    EXPECT_EQ(poll(3, "files.example", "/small.txt", "no/such/folder/n.txt"), HTTP_failed);
    EXPECT_NE(log().find("   IsErr      =1\n"), std::string::npos);
    EXPECT_NE(log().find("   GetOSErr   =" + std::to_string(ENOENT) + "\n"), std::string::npos);
}

TEST_F(HttpPoll, FullDiskFailsTheDownload)
{
    for (const char* path : {"/small.txt", "/big.bin"}) {   // buffered, and written at once
        SCOPED_TRACE(path);
        ASSERT_EQ(HL_log_open(tmp_.path() + "/log.txt"), 0);
        HTTP_result r;
        while ((r = HTTP_poll_download(3, "files.example", path, "/dev/full", kNoLimit)) == HTTP_running)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_EQ(r, HTTP_failed);
        EXPECT_NE(log().find("   GetOSErr   =" + std::to_string(ENOSPC) + "\n"), std::string::npos);
    }
}

// The fatal checks end the process; the child dies inside a folder of the
// parent's, which takes the stack crawl and memory log with it.
TEST(Http, NetCheckStopsOurOwnBadCalls)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    MirrorTempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"files.example/", "/small.txt"},
        {"files.example\\", "/small.txt"},
        {"files.example", "small.txt"},
    };
    for (const auto& [server, path] : cases) {
        SCOPED_TRACE(std::string(server) + " " + path);
        EXPECT_DEATH(
            {
                if (::chdir(dir.path().c_str()) == 0) {
                    HTTP_reset_client();
                    HTTP_client.proxy_host = "127.0.0.1";
                    HTTP_poll_download(0, server, path, dir.path() + "/k.txt", kNoLimit);
                }
            },
            "");
    }
}

// ---------------------------------------------------------------------------
// nginx as the peer.

TEST(HttpNginx, DownloadsThroughProxySettingsAndStraight)
{
    if (!NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    MirrorTempDir root, out;
    std::string body(200000, 'n');
    root.write("files.example/dir/one.bin", body);
    root.write("files.example/dir/two.bin", "two");
    root.write("127.0.0.1/three.txt", "three");
    NginxServer nginx(root.path());
    ASSERT_TRUE(nginx.ok()) << nginx.error_log();
    ASSERT_EQ(HL_log_open(out.path() + "/log.txt"), 0);
    struct Case {
        const char* proxy;
        const char* server;
        const char* path;
        std::string want;
    } cases[] = {
        {"127.0.0.1", "files.example", "/dir/one.bin", body},
        {"127.0.0.1", "files.example", "/dir/two.bin", "two"},
        {"", "127.0.0.1", "/three.txt", "three"},
    };
    HTTP_reset_client();
    FRAME_set_now(0);
    HTTP_connection* first = nullptr;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.path);
        HTTP_client.proxy_host = tc.proxy;
        HTTP_client.proxy_port = nginx.port();
        HTTP_result r;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((r = HTTP_poll_download(3, tc.server, tc.path, out.path() + "/got", kNoLimit)) == HTTP_running &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        EXPECT_EQ(r, HTTP_done);
        EXPECT_EQ(out.read("got"), tc.want);
        if (!first)
            first = HTTP_client.connections[3];
        EXPECT_EQ(HTTP_client.connections[3], first);   // one kept-alive connection
    }
    HTTP_result r;
    HTTP_client.proxy_host = "127.0.0.1";   // files.example is no name the name service knows
    while ((r = HTTP_poll_download(3, "files.example", "/missing", out.path() + "/m", kNoLimit)) == HTTP_running)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_EQ(r, HTTP_failed);
    HL_log.flush();
    EXPECT_NE(out.read("log.txt").find(" (#404)\n"), std::string::npos);
    HTTP_reset_client();
    HL_log_close();
}

// nginx serving the compressed copy beside a file whatever the request
// asks (gzip_static always): that answer fails at once by name, nothing of
// it written, and the next file, which has no copy, comes whole.
TEST(HttpNginx, CompressedAnswerFailsByItsCoding)
{
    if (!NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    MirrorTempDir root, out;
    const std::string text(20000, 't');
    root.write("files.example/list.txt", text);
    root.write("files.example/plain.txt", "plain");
    ASSERT_EQ(mirror_run({"gzip", "-k", root.path() + "/files.example/list.txt"}), 0);
    NginxServer nginx(root.path(), "gzip_static always;");
    ASSERT_TRUE(nginx.ok()) << nginx.error_log();
    const std::string raw = mirror_http_get(nginx.port(), "files.example", "/list.txt");
    ASSERT_NE(raw.substr(0, raw.find("\r\n\r\n")).find("\r\nContent-Encoding: gzip"), std::string::npos) << raw;
    ASSERT_EQ(HL_log_open(out.path() + "/log.txt"), 0);
    HTTP_reset_client();
    FRAME_set_now(0);
    HTTP_client.proxy_host = "127.0.0.1";
    HTTP_client.proxy_port = nginx.port();
    const struct {
        const char* path;
        HTTP_result result;
        const char* failure;
    } cases[] = {{"/list.txt", HTTP_failed, "the content coding gzip is not read"},
                 {"/plain.txt", HTTP_done, ""}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.path);
        std::remove((out.path() + "/got").c_str());
        HTTP_result r;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((r = HTTP_poll_download(3, "files.example", tc.path, out.path() + "/got", kNoLimit)) == HTTP_running &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        EXPECT_EQ(r, tc.result);
        if (r == HTTP_failed) {
            EXPECT_EQ(HTTP_failure_text(3), tc.failure);
            EXPECT_FALSE(out.exists("got"));
        } else {
            EXPECT_EQ(out.read("got"), "plain");
        }
    }
    HL_log.flush();
    EXPECT_NE(out.read("log.txt").find(": the content coding gzip is not read.\nHTTP Error for "), std::string::npos)
        << out.read("log.txt");
    HTTP_reset_client();
    HL_log_close();
}

// A body filter makes nginx answer without Content-Length, in the chunked
// coding, as content-scanning servers and proxies do; the client decodes
// it, over one kept-alive connection.
TEST(HttpNginx, ChunkedAnswersOfAFilteringServer)
{
    if (!NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    MirrorTempDir root, out;
    std::string big;
    for (int i = 0; big.size() < 300000; ++i)
        big += std::to_string(i) + (i % 17 ? "," : "\r\n");
    root.write("files.example/big.bin", big);
    root.write("files.example/empty.bin", "");
    root.write("files.example/small.txt", "small");
    NginxServer nginx(root.path(), "sub_filter_types *; sub_filter 'never-in-a-file' 'x'; sub_filter_once off;");
    ASSERT_TRUE(nginx.ok()) << nginx.error_log();
    const std::string raw = mirror_http_get(nginx.port(), "files.example", "/small.txt");
    const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
    ASSERT_NE(head.find("\r\nTransfer-Encoding: chunked"), std::string::npos) << raw;
    ASSERT_EQ(head.find("\r\nContent-Length"), std::string::npos) << raw;
    ASSERT_EQ(HL_log_open(out.path() + "/log.txt"), 0);
    HTTP_reset_client();
    FRAME_set_now(0);
    HTTP_client.proxy_host = "127.0.0.1";
    HTTP_client.proxy_port = nginx.port();
    HTTP_connection* first = nullptr;
    const struct {
        const char* path;
        std::string want;
        bool chunked;   // an empty file keeps its Content-Length: 0
    } cases[] = {{"/big.bin", big, true}, {"/small.txt", "small", true}, {"/empty.bin", "", false},
                 {"/big.bin", big, true}};
    for (const auto& [path, want, chunked] : cases) {
        SCOPED_TRACE(path);
        HTTP_result r;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((r = HTTP_poll_download(3, "files.example", path, out.path() + "/got", kNoLimit)) == HTTP_running &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        EXPECT_EQ(r, HTTP_done);
        EXPECT_EQ(out.read("got"), want);
        ASSERT_NE(HTTP_client.connections[3], nullptr);
        EXPECT_EQ(HTTP_client.connections[3]->chunked, chunked);
        if (!first)
            first = HTTP_client.connections[3];
        EXPECT_EQ(HTTP_client.connections[3], first);
    }
    HL_log.flush();
    EXPECT_EQ(out.read("log.txt"), "");
    HTTP_reset_client();
    HL_log_close();
}
