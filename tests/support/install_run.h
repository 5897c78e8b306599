// End-to-end helpers: a sample release from tools/make-release served by the
// loopback mirror, and one run of tools/headless-install from a private copy
// (so its log beside itself is the test's own), with HOME, the XDG folders
// and TMPDIR inside the test's temporary folder.
#pragma once

#include "tests/support/install_fixture.h"
#include "tests/support/mirror.h"

#include <string>
#include <vector>

// The mirror host names of the sample releases of these tests.
extern const char* const INSTALL_HOSTS[3];

// Writes a release of `files` files of `kb` kilobytes for INSTALL_HOSTS into
// `root` (one folder per host). True when make-release succeeded.
bool install_make_release(const std::string& root, int files, int kb);

// The folder of the release on `host` below `root`, ending in "/".
std::string install_release_folder(const std::string& root, const char* host);

struct install_run_result {
    int exit_code = -1;
    std::vector<std::string> lines;   // standard output
    std::string log;                  // the program's log
    double cpu_s = 0;                 // user and system CPU time of the run
    double rss_mb = 0;                // peak resident memory, MiB
};

// Runs headless-install from `work` (a test folder) with `args`; HOME,
// XDG_DATA_HOME and TMPDIR point below `work`.
install_run_result install_run_headless(const std::string& work, const std::vector<std::string>& args);
