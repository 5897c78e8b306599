// The main of every test program: the lower layers' hooks are filled as the
// program fills them, so each module is tested as it runs in the program.
// A test that sets hooks of its own puts the program's back with
// APP_connect_layers() when it ends.
//
// Two guards keep a test program honest:
// - A fatal alert ends the program through exit(0). Should one end the test
//   program itself in the middle of its tests, that is a failure, never a
//   pass: the exit handler turns it into exit code 1. Death-test children and
//   forked children end through exit on purpose and are left alone.
// - Each test program gets a temporary folder of its own as TMPDIR, removed
//   when it ends, so whatever children that skip their destructors leave
//   goes with it instead of staying in /tmp. The GL driver's shader cache
//   (its own and that of the programs the tests start) is kept there too,
//   never in the user's home.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "installer/app/app_startup.h"
#include "tests/support/core_runtime.h"
#include "tests/support/preload_env.h"

namespace {

pid_t tests_pid = 0;            // the process that runs the tests
bool tests_running = false;     // between the start and the end of RUN_ALL_TESTS

void fail_early_exit()
{
    if (tests_running && ::getpid() == tests_pid) {
        std::fprintf(stderr, "test program ended in the middle of a test (a fatal alert?)\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
}

bool is_death_test_child(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strstr(argv[i], "internal_run_death_test") != nullptr)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool child = is_death_test_child(argc, argv);
    std::string own = core_temp_base() + "/vol-test-XXXXXX";
    const bool private_tmp = !child && ::mkdtemp(own.data()) != nullptr;
    if (private_tmp) {
        ::setenv("TMPDIR", own.c_str(), 1);
        const std::string cache = own + "/cache";
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        ::setenv("MESA_SHADER_CACHE_DIR", cache.c_str(), 1);
    }
    preload_keep_gl_driver();

    APP_connect_layers();
    ::testing::InitGoogleTest(&argc, argv);
    if (!child) {
        tests_pid = ::getpid();
        std::atexit(fail_early_exit);
    }
    tests_running = true;
    const int result = RUN_ALL_TESTS();
    tests_running = false;

    if (private_tmp) {
        std::error_code ec;
        std::filesystem::remove_all(own, ec);
    }
    return result;
}
