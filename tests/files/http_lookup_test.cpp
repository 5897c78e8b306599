// The download client's host names through its lookup plug: a scripted name
// service that answers, fails or holds each name as the test says, on the
// lookup threads, and counts what it is asked. Downloads go straight to the
// loopback mirror's port (no proxy) or through a proxy named by a name.
#include "files/http_lookup.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

#include "core/hl_log.h"
#include "files/http_wait.h"
#include "graphics/frame_clock.h"
#include "installer/app/app_startup.h"
#include "tests/support/mirror.h"

namespace {

using clock_type = std::chrono::steady_clock;

// What the scripted name service does with one name.
struct Script {
    std::vector<PLAT_sock_address> addresses;   // none: it fails with `reason`
    std::string reason = "Temporary failure in name resolution";
    int failures = 0;      // the first this many lookups fail whatever `addresses` holds
    bool held = false;     // lookups wait until the test lets them go
};

struct NameService {
    std::mutex lock;
    std::condition_variable moved;
    std::map<std::string, Script> scripts;
    std::map<std::string, int> asked;   // lookups started, by name
    int running = 0;                    // lookups inside the plug now
    int most_running = 0;               // the most at one time
    int ended = 0;                      // lookups that returned
};

// Leaked on purpose: a lookup thread abandoned by a test may still use it
// after the test (and the program) has ended.
NameService& names = *new NameService;

PLAT_lookup_result scripted_lookup(const char* host)
{
    std::unique_lock<std::mutex> hold(names.lock);
    ++names.asked[host];
    names.most_running = std::max(names.most_running, ++names.running);
    names.moved.notify_all();
    names.moved.wait(hold, [&] { return !names.scripts[host].held; });
    Script& s = names.scripts[host];
    PLAT_lookup_result r;
    if (s.failures > 0 || s.addresses.empty()) {
        s.failures = std::max(0, s.failures - 1);
        r.reason = s.reason;
    } else {
        r.addresses = s.addresses;
    }
    --names.running;
    ++names.ended;
    names.moved.notify_all();
    return r;
}

void script(const std::string& host, Script s)
{
    std::lock_guard<std::mutex> hold(names.lock);
    names.scripts[host] = std::move(s);
    names.moved.notify_all();
}

void release(const std::string& host)
{
    std::lock_guard<std::mutex> hold(names.lock);
    names.scripts[host].held = false;
    names.moved.notify_all();
}

// Waits (20 s at most, a guard against a hang) until `done` holds.
template <typename Done>
bool wait_for_names(Done done)
{
    std::unique_lock<std::mutex> hold(names.lock);
    return names.moved.wait_for(hold, std::chrono::seconds(20), [&] { return done(); });
}

PLAT_sock_address loopback()
{
    return PLAT_sock_ipv4(htonl(INADDR_LOOPBACK));
}

class HttpLookup : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new MirrorTempDir;
        for (const char* host : {"a.example", "b.example", "c.example", "flaky.example", "[fd00::1]"})
            root_->write(std::string(host) + "/f.txt", host);
        mirror_ = new MirrorServer(root_->path());
    }
    static void TearDownTestSuite()
    {
        delete mirror_;
        delete root_;
    }
    void SetUp() override
    {
        ASSERT_TRUE(mirror_->ok());
        mirror_use_as_proxy(*mirror_);
        HTTP_client.proxy_host.clear();   // straight to the mirror's port
        HTTP_hooks hooks;
        hooks.now = FRAME_now;
        hooks.lookup = scripted_lookup;
        HTTP_set_hooks(hooks);
        ASSERT_EQ(HL_log_open(tmp_.path() + "/log.txt"), 0);
        std::lock_guard<std::mutex> hold(names.lock);
        names.scripts.clear();
        names.asked.clear();
        names.most_running = names.running;
    }
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> hold(names.lock);
            for (auto& [name, s] : names.scripts)
                s.held = false;
            names.moved.notify_all();
        }
        HTTP_reset_client();
        APP_connect_layers();
        HL_log_close();
    }
    std::string log() const
    {
        HL_log.flush();
        return tmp_.read("log.txt");
    }
    HTTP_result poll_once(uint32_t k, const std::string& server)
    {
        return HTTP_poll_download(k, server, "/f.txt", tmp_.path() + "/" + server + std::to_string(k),
                                  HTTP_no_body_limit);
    }
    // Polls until the result is not "running" (20 s at most).
    HTTP_result poll(uint32_t k, const std::string& server)
    {
        const auto end = clock_type::now() + std::chrono::seconds(20);
        HTTP_result r;
        while ((r = poll_once(k, server)) == HTTP_running && clock_type::now() < end) {
            const HTTP_connection_index index = k;
            HTTP_wait(&index, 1, 0.05);
        }
        return r;
    }
    int asked(const std::string& name)
    {
        std::lock_guard<std::mutex> hold(names.lock);
        return names.asked[name];
    }

    static MirrorTempDir* root_;
    static MirrorServer* mirror_;
    MirrorTempDir tmp_;
};

MirrorTempDir* HttpLookup::root_ = nullptr;
MirrorServer* HttpLookup::mirror_ = nullptr;

}  // namespace

// The first poll of each mirror starts its lookup and returns at once, so
// the lookups of several mirrors run together, each on a thread of its own;
// each download then goes to the addresses in the order they came.
TEST_F(HttpLookup, MirrorsAreLookedUpTogetherBesideThePoll)
{
    PLAT_sock_address refusing = PLAT_sock_ipv4(htonl(0x7f000003));   // nothing listens there
    for (const char* host : {"a.example", "b.example", "c.example"})
        script(host, Script{{refusing, loopback()}, "", 0, true});
    const auto t0 = clock_type::now();
    for (uint32_t k = 3; k < 6; ++k)
        EXPECT_EQ(poll_once(k, std::string(1, char('a' + k - 3)) + ".example"), HTTP_running);
    EXPECT_LT(std::chrono::duration<double>(clock_type::now() - t0).count(), 5.0);
    EXPECT_TRUE(wait_for_names([] { return names.running == 3; }));
    EXPECT_EQ(names.most_running, 3);
    for (const char* host : {"a.example", "b.example", "c.example"})
        release(host);
    for (uint32_t k = 3; k < 6; ++k) {
        const std::string server = std::string(1, char('a' + k - 3)) + ".example";
        EXPECT_EQ(poll(k, server), HTTP_done) << HTTP_failure_text(k);
        EXPECT_EQ(tmp_.read(server + std::to_string(k)), server);
        ASSERT_NE(HTTP_client.connections[k], nullptr);
        EXPECT_EQ(HTTP_client.connections[k]->addresses, (std::vector<PLAT_sock_address>{refusing, loopback()}));
        EXPECT_EQ(HTTP_client.connections[k]->address, loopback());
        EXPECT_EQ(asked(server), 1);
    }
    // Found names are kept for the run.
    EXPECT_EQ(poll(3, "a.example"), HTTP_done);
    EXPECT_EQ(asked("a.example"), 1);
}

// Through a proxy named by a name, that name is looked up once for every
// server, also by a lookup started ahead of the downloads.
TEST_F(HttpLookup, AProxysNameIsLookedUpOnce)
{
    HTTP_client.proxy_host = "proxy.example";
    script("proxy.example", Script{{loopback()}, "", 0, true});
    HTTP_look_up("a.example");
    HTTP_look_up("b.example");
    for (uint32_t k = 3; k < 6; ++k)
        EXPECT_EQ(poll_once(k, std::string(1, char('a' + k - 3)) + ".example"), HTTP_running);
    release("proxy.example");
    for (uint32_t k = 3; k < 6; ++k)
        EXPECT_EQ(poll(k, std::string(1, char('a' + k - 3)) + ".example"), HTTP_done);
    EXPECT_EQ(asked("proxy.example"), 1);
    EXPECT_EQ(asked("a.example") + asked("b.example") + asked("c.example"), 0);
}

// A failed lookup fails the tries that waited on it, each once, with the
// system's reason, and is logged once; the next try asks the name service
// again, and a name found then is installed from.
TEST_F(HttpLookup, AFailureStandsOnlyUntilTheNextTry)
{
    struct Case {
        const char* proxy;
        const char* failure;
        const char* logged;
    } cases[] = {
        {"", "We could not find the server over the network: Temporary failure in name resolution",
         "HTTP: the name flaky.example could not be looked up: Temporary failure in name resolution.\n"},
        {"flaky.example", "We could not find the proxy flaky.example over the network: "
                          "Temporary failure in name resolution",
         "HTTP: the proxy's name flaky.example could not be looked up: Temporary failure in name resolution.\n"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.proxy);
        TearDown();
        SetUp();
        HTTP_client.proxy_host = tc.proxy;
        script("flaky.example", Script{{loopback()}, "Temporary failure in name resolution", 1, true});
        EXPECT_EQ(poll_once(1, "flaky.example"), HTTP_running);
        EXPECT_EQ(poll_once(3, "flaky.example"), HTTP_running);   // the same lookup
        release("flaky.example");
        EXPECT_EQ(poll(1, "flaky.example"), HTTP_failed);
        EXPECT_EQ(poll(3, "flaky.example"), HTTP_failed);
        EXPECT_EQ(HTTP_failure_text(1), tc.failure);
        EXPECT_EQ(HTTP_failure_text(3), tc.failure);
        EXPECT_EQ(asked("flaky.example"), 1);
        EXPECT_EQ(log(), tc.logged);
        EXPECT_EQ(poll(1, "flaky.example"), HTTP_done);
        EXPECT_EQ(asked("flaky.example"), 2);
        EXPECT_EQ(tmp_.read("flaky.example1"), "flaky.example");
    }
}

// A lookup that has not ended is abandoned, never waited for: the client's
// reset returns at once, and the lookup ends later on its own thread with
// nothing of the client left to touch (the sanitizer runs keep it honest).
TEST_F(HttpLookup, AnUnfinishedLookupIsAbandoned)
{
    script("a.example", Script{{loopback()}, "", 0, true});
    EXPECT_EQ(poll_once(3, "a.example"), HTTP_running);
    ASSERT_TRUE(wait_for_names([] { return names.running == 1; }));
    const int ended = names.ended;
    const auto t0 = clock_type::now();
    HTTP_reset_client();
    EXPECT_LT(std::chrono::duration<double>(clock_type::now() - t0).count(), 1.0);
    EXPECT_EQ(names.ended, ended);   // still held
    release("a.example");
    EXPECT_TRUE(wait_for_names([&] { return names.ended == ended + 1; }));
}

// The program ends while a lookup is held: the end does not wait for it.
TEST_F(HttpLookup, TheProgramEndsWithALookupUnderWay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            script("a.example", Script{{loopback()}, "", 0, true});
            poll_once(3, "a.example");
            wait_for_names([] { return names.running == 1; });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A listener on 127.0.0.4 at `port` whose queue is full: a connect to it
// is never answered (the system drops its SYN), as with a dead address.
struct Unanswered {
    int listener = -1, filler = -1;
    explicit Unanswered(uint16_t port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7f000004);
        a.sin_port = htons(port);
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 0) != 0)
            return;
        filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~Unanswered()
    {
        ::close(filler);
        ::close(listener);
    }
};

// Every address is tried in turn: after one that refuses at once (IPv6
// where the mirror has only IPv4, another IPv4 address), and 250 ms of the
// client's clock after one that stays unanswered, without waiting for it
// to fail. The clock stands still until the test moves it.
TEST_F(HttpLookup, EveryAddressIsTriedInTurn)
{
    const Unanswered dead(mirror_->port());
    ASSERT_GE(dead.filler, 0);
    PLAT_sock_address v6_loopback;
    ASSERT_TRUE(PLAT_sock_parse_ipv6("::1", &v6_loopback));
    const PLAT_sock_address unanswered = PLAT_sock_ipv4(htonl(0x7f000004));
    const PLAT_sock_address refusing = PLAT_sock_ipv4(htonl(0x7f000003));
    struct Case {
        const char* what;
        std::vector<PLAT_sock_address> addresses;
        bool waits;   // the next address waits for the delay
    } cases[] = {
        {"IPv6 refused, then IPv4", {v6_loopback, loopback()}, false},
        {"refused, refused, then the mirror", {refusing, v6_loopback, loopback()}, false},
        {"unanswered, then the mirror", {unanswered, loopback()}, true},
        {"unanswered, refused, then the mirror", {unanswered, refusing, loopback()}, true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        TearDown();
        SetUp();
        script("a.example", Script{tc.addresses, "", 0, false});
        HTTP_result r = HTTP_running;
        const auto end = clock_type::now() + std::chrono::seconds(20);
        const HTTP_connection* c = nullptr;
        // Polled until the first attempt stands (waits) or one has connected.
        const auto reached = [&] {
            c = HTTP_client.connections[3];
            return c && c->socket && (tc.waits || c->socket->poll_state() == PCNX_connected);
        };
        while (clock_type::now() < end && (r = poll_once(3, "a.example")) == HTTP_running && !reached())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(r, HTTP_running) << HTTP_failure_text(3);
        ASSERT_NE(c, nullptr);
        if (tc.waits) {
            EXPECT_EQ(c->socket->poll_state(), PCNX_connecting);
            EXPECT_EQ(c->address, unanswered);
            EXPECT_EQ(c->next_address, 1u);
            FRAME_set_now(HTTP_attempt_delay - 0.01f);
            for (int i = 0; i < 20; ++i) {
                EXPECT_EQ(poll_once(3, "a.example"), HTTP_running);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_EQ(c->next_address, 1u);   // no failure, no delay passed: still the first
            FRAME_set_now(HTTP_attempt_delay);
        }
        EXPECT_EQ(poll(3, "a.example"), HTTP_done) << HTTP_failure_text(3);
        EXPECT_EQ(tmp_.read("a.example3"), "a.example");
        ASSERT_NE(HTTP_client.connections[3], nullptr);
        EXPECT_EQ(HTTP_client.connections[3]->address, loopback());
        EXPECT_TRUE(HTTP_client.connections[3]->racing.empty());
    }
}

// An IPv6 address as the server's name is its address; the request line and
// the Host field write it in brackets, given bare or in brackets.
TEST_F(HttpLookup, AnIPv6LiteralIsWrittenInBrackets)
{
    HTTP_client.proxy_host = "127.0.0.1";
    for (const char* server : {"fd00::1", "[fd00::1]"}) {
        SCOPED_TRACE(server);
        mirror_->clear();
        EXPECT_EQ(poll(3, server), HTTP_done) << HTTP_failure_text(3);
        const auto reqs = mirror_->requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].bytes.rfind("GET http://[fd00::1]/f.txt HTTP/1.1\r\nHost: [fd00::1]\r\n", 0), 0u)
            << reqs[0].bytes;
        HTTP_reset_client();
        mirror_use_as_proxy(*mirror_);
    }
    EXPECT_EQ(asked("fd00::1") + asked("[fd00::1]"), 0);
}
