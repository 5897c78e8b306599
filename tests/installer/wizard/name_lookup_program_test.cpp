// The real program's wizard reached straight (no proxy) at the names of the
// server list's host and the mirrors, which a name server of the tests' own
// (tests/support/name_server.h) answers late, never, or only after failing
// first, with jwm managing the window. While a lookup waits the window
// answers the window manager's pings and paints an expose again; QUIT, a
// close request or SIGTERM end the program at once; a name that failed is
// asked again, and the install comes from it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/core_runtime.h"
#include "tests/support/install_run.h"
#include "tests/support/mirror.h"
#include "tests/support/name_server.h"
#include "tests/support/window_manager.h"
#include "tests/support/wizard_program.h"
#include "tests/support/x_client.h"

namespace fs = std::filesystem;

namespace {

using namespace wizard_window;

const std::string list_host = "www.quennard-research.example";

// A frozen window misses these by the lookup's whole wait (4 s and more);
// a loaded machine answers well within them.
constexpr int ping_bound_ms = 1500;
constexpr int expose_bound_ms = 2500;

// The step list, which stays as it is while Check Servers waits.
constexpr int steps_left = 20, steps_top = 60, steps_width = 180, steps_height = 180;

std::vector<unsigned char> steps_area(const shot& s)
{
    std::vector<unsigned char> rgb;
    for (int row = steps_top; row < steps_top + steps_height; ++row)
        rgb.insert(rgb.end(), s.at(steps_left, row), s.at(steps_left + steps_width, row));
    return rgb;
}

struct NameLookupProgram : WizardProgram {
    std::unique_ptr<NameServer> names;
    int window_manager = -1;

    void SetUp() override
    {
        WizardProgram::SetUp();
        if (HasFatalFailure())
            return;
        fs::create_directories(work.path() + "/dns");
        ASSERT_TRUE(window_manager_start(work.path(), window_manager));
    }

    void TearDown() override
    {
        if (window_manager > 0)
            mirror_stop(window_manager, 2000);
    }

    // The name server, answering the list host (unless the hosts file has
    // it) and every mirror with the mirror's address.
    void ask(NameServerOptions options, bool list_host_in_hosts_file)
    {
        std::vector<std::string> zone;
        if (list_host_in_hosts_file)
            options.hosts.push_back("127.0.0.1 " + list_host);
        else
            zone.push_back(list_host + "=127.0.0.1");
        for (const char* host : INSTALL_HOSTS)
            zone.push_back(std::string(host) + "=127.0.0.1");
        names = std::make_unique<NameServer>(work.path() + "/dns", zone, options);
        ASSERT_TRUE(names->ok());
    }

    // Once Check Servers has gone on to Pick Destination by itself (within
    // `timeout_ms`): CONTINUE, Install to Finish and QUIT, which ends the
    // program with 0, and every file is whole.
    void install_whole(int timeout_ms)
    {
        ASSERT_TRUE(wait_step(pick_destination, timeout_ms));
        click(bar.next);
        ASSERT_TRUE(wait_step(finish, 40000));
        click(bar.finish_quit);
        ASSERT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
        EXPECT_EQ(install_tree_md5(dest), wanted());
    }

    int mirror_questions() const
    {
        int n = 0;
        for (const char* host : INSTALL_HOSTS)
            n += names->questions(host);
        return n;
    }

    // Started with no proxy, every name asked of the name server, and
    // walked through License, whose CONTINUE starts Check Servers.
    ::testing::AssertionResult start_through_license()
    {
        if (auto r = start({"--pref:_proxy_port_int=" + std::to_string(mirror->port())}, {}, names->wrapper()); !r)
            return r;
        click(bar.next);
        if (auto r = wait_step(license); !r)
            return r;
        return agree_and_continue();
    }

    // Waits until `asked` holds: a question has come.
    ::testing::AssertionResult wait_question(const std::function<bool()>& asked, const std::string& what)
    {
        return wait_for([&](const shot&) { return asked(); }, what + " asked of the name server", 30000);
    }

    ::testing::AssertionResult wait_list_host_question()
    {
        return wait_question([&] { return names->questions(list_host) > 0; }, list_host);
    }

    // For `ms` milliseconds from now, while a lookup waits: Check Servers
    // shows within expose_bound_ms, its step list, cleared with an expose,
    // is painted again within as long, and a ping every 200 ms is answered
    // within ping_bound_ms.
    ::testing::AssertionResult answers_for(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        if (auto r = wait_step(check_servers, expose_bound_ms); !r)
            return r << " within " << expose_bound_ms << " ms";
        shot before;
        if (!shot_of(window, before))
            return ::testing::AssertionFailure() << "the window could not be read";
        const auto expose_sent = std::chrono::steady_clock::now();
        if (!x_clear_and_expose(window, steps_left, steps_top, steps_width, steps_height))
            return ::testing::AssertionFailure() << "no expose sent";
        if (auto r = wait_for([&](const shot& s) { return steps_area(s) == steps_area(before); },
                              "the exposed step list painted again", expose_bound_ms);
            !r)
            return r << " within " << expose_bound_ms << " ms";
        const auto painted = std::chrono::steady_clock::now() - expose_sent;
        int pings = 0;
        while (std::chrono::steady_clock::now() < until) {
            const int took = x_ping(window, ping_bound_ms);
            if (took < 0)
                return ::testing::AssertionFailure()
                       << "ping " << pings + 1 << " not answered within " << ping_bound_ms << " ms";
            ++pings;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return ::testing::AssertionSuccess()
               << "expose painted in "
               << std::chrono::duration_cast<std::chrono::milliseconds>(painted).count() << " ms, " << pings
               << " pings answered";
    }
};

// How the name server keeps the names waiting.
struct waiting_case {
    const char* name;
    NameServerOptions options;
    bool list_host_in_hosts_file;   // only the mirrors' names wait
};

void PrintTo(const waiting_case& c, std::ostream* os)
{
    *os << c.name;
}

NameServerOptions answered_late()
{
    NameServerOptions o;
    o.delay = 4;
    o.timeout = 10;   // the answer comes within one try
    o.attempts = 1;
    return o;
}

NameServerOptions never_answered()
{
    NameServerOptions o;
    o.silent = true;
    return o;
}

struct WaitingNames : NameLookupProgram, ::testing::WithParamInterface<waiting_case> {};

// While the list host's name, then the mirrors' names wait, the window
// answers and paints. Answered late, the check goes on by itself and the
// install comes whole; never answered, QUIT still ends the program with 0.
TEST_P(WaitingNames, WindowAnswersAndPaintsWhileTheLookupsWait)
{
    const waiting_case& c = GetParam();
    ask(c.options, c.list_host_in_hosts_file);
    ASSERT_TRUE(start_through_license());
    if (!c.list_host_in_hosts_file) {
        ASSERT_TRUE(wait_list_host_question());
        EXPECT_TRUE(answers_for(3000)) << "while " << list_host << " is looked up";
    }
    if (!c.options.silent || c.list_host_in_hosts_file) {   // the list comes: the mirrors are looked up
        ASSERT_TRUE(wait_question([&] { return mirror_questions() > 0; }, "a mirror's name"));
        EXPECT_TRUE(answers_for(3000)) << "while the mirrors' names are looked up";
    }
    if (c.options.silent) {
        click(bar.quit);
        EXPECT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
        return;
    }
    install_whole(40000);
}

INSTANTIATE_TEST_SUITE_P(NameServers, WaitingNames,
                         ::testing::Values(waiting_case{"AnsweredLate", answered_late(), false},
                                           waiting_case{"NeverAnswered", never_answered(), false},
                                           waiting_case{"MirrorsNeverAnswered", never_answered(), true}),
                         [](const ::testing::TestParamInfo<waiting_case>& i) { return std::string(i.param.name); });

// How the program is asked to end while a lookup waits.
enum ending { quit_clicked, close_request, sigterm };
const char* const ending_names[] = {"QuitClicked", "CloseRequest", "SIGTERM"};

struct EndingDuringLookup : NameLookupProgram, ::testing::WithParamInterface<ending> {};

// The list host's name is never answered (the resolver would give up after
// 15 s twice): the end asked for comes at once, with exit 0 and the private
// temporary folder removed; the lookup is not waited for. "At once" leaves
// room for a sanitized build on a loaded machine, far below the lookup.
TEST_P(EndingDuringLookup, EndsAtOnce)
{
    NameServerOptions silent = never_answered();
    silent.timeout = 15;
    ask(silent, false);
    ASSERT_TRUE(start_through_license());
    ASSERT_TRUE(wait_list_host_question());
    const auto asked = std::chrono::steady_clock::now();
    switch (GetParam()) {
    case quit_clicked:
        click(bar.quit);
        break;
    case close_request:
        ASSERT_TRUE(x_send_close_request(window));
        break;
    case sigterm:
        ::kill(prog.pid(), SIGTERM);
        break;
    }
    ASSERT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_LT(took, 8.0) << "s from the end asked for to the exit";
    EXPECT_TRUE(fs::is_empty(prog.dir() + "/tmp")) << "the temporary folder removed";
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingDuringLookup, ::testing::Values(quit_clicked, close_request, sigterm),
                         [](const ::testing::TestParamInfo<ending>& i) { return ending_names[i.param]; });

// A name that fails (SERVFAIL) for its first seconds, the list host's or
// the mirrors': it is asked again, Check Servers goes on by itself once it
// answers, and the install comes whole. Each failed lookup is logged once.
struct FailingFirst : NameLookupProgram, ::testing::WithParamInterface<bool> {};

TEST_P(FailingFirst, NameIsAskedAgainAndInstalledFrom)
{
    const bool mirrors_fail = GetParam();
    NameServerOptions o;
    o.servfail_for = 5;
    ask(o, mirrors_fail);
    ASSERT_TRUE(start_through_license());
    install_whole(60000);
    if (HasFatalFailure())
        return;

    std::vector<std::string> failing = {list_host};
    if (mirrors_fail)
        failing.assign(std::begin(INSTALL_HOSTS), std::end(INSTALL_HOSTS));
    const std::string log = prog.log();
    int failed = 0, questions = 0;
    for (const std::string& name : failing) {
        failed += core_count(log, "HTTP: the name " + name +
                                         " could not be looked up: Temporary failure in name resolution.\n");
        questions += names->questions(name);
    }
    EXPECT_GE(failed, 1) << log;
    // Every lookup asks for both families: a failure logged more often than
    // once a lookup is logged again where it is met.
    EXPECT_LE(2 * failed, questions) << log;
}

INSTANTIATE_TEST_SUITE_P(Names, FailingFirst, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "MirrorsFailFirst" : "ListHostFailsFirst");
                         });

}  // namespace
