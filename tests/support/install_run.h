// End-to-end helpers: a sample release from tools/make-release served by the
// loopback mirror, and one run of tools/headless-install from a private copy
// (so its log beside itself is the test's own), with HOME, the XDG folders
// and TMPDIR inside the test's temporary folder; the run's peak memory and
// the peak bytes held in its destination and temporary folders come back
// with its output.
#pragma once

#include "installer/planning/target_os.h"
#include "tests/support/install_fixture.h"
#include "tests/support/mirror.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The mirror host names of the sample releases of these tests.
extern const char* const INSTALL_HOSTS[3];

// Writes a release of `files` files of `kb` kilobytes for INSTALL_HOSTS into
// `root` (one folder per host). True when make-release succeeded.
bool install_make_release(const std::string& root, int files, int kb);

// The folder of the release on `host` below `root`, ending in "/".
std::string install_release_folder(const std::string& root, const char* host);

// The request path of the archive of `rel` (a path below the install
// folder) as the installer sends it, the form the mirror's fault rules match.
std::string install_archive_request(const std::string& rel);

// Replaces the catalogue of every host of the release below `root` by
// edit(its text) and zips it again. True when every file was written.
bool install_edit_catalogue(const std::string& root, const std::function<std::string(const std::string&)>& edit);

// The newest versions of the catalogue's files that an install for `target`
// wants, read from the release of the first host below `root` (this uses
// the file table and INST_target_os, and leaves the table empty).
std::vector<INST_file_version> install_wanted_versions(const std::string& root, INST_os target);

// Those files that the install writes, by their path below the install
// folder, each with the MD5 the catalogue gives it.
std::map<std::string, std::string> install_wanted_files(const std::string& root, INST_os target);

// Every regular file below `folder` (ending in "/") with its MD5, by its
// path below `folder`.
std::map<std::string, std::string> install_tree_md5(const std::string& folder);

// `n` catalogue lines of distinct files for system 1 (APL), which a Linux
// install walks past without fetching.
std::string install_other_system_lines(int n);

struct install_run_result {
    int exit_code = -1;
    std::vector<std::string> lines;   // standard output
    std::string log;                  // the program's log
    double cpu_s = 0;                 // user and system CPU time of the run
    double wall_s = 0;                // seconds from the start to the exit
    // Peak resident memory in MiB, from wait4. The kernel carries the
    // spawning test's own size at the fork over the exec, so this is an
    // upper bound: a few MiB above the install's own.
    double rss_mb = 0;
    std::uintmax_t dest_peak = 0;     // most bytes of files seen at once below --dest
    std::uintmax_t tmp_peak = 0;      // the same below TMPDIR (<work>/tmp)
    // Seconds from the start to the last change seen in the bytes below
    // --dest: when the last installed file was written.
    double dest_settled_s = 0;
    // Seconds from the start to the first bytes seen below --dest: the
    // install's first file written (0 when none was).
    double dest_first_s = 0;
};

// Called with the child's pid and each standard output line as it comes
// (to stop the run half-way, say).
using install_line_fn = std::function<void(int pid, const std::string& line)>;

// A `wrapper` for install_run_headless under which the tool's clock runs
// `speed` times as fast (tests/support/preload/fast_clock.c): at 10 its 30 s
// rests and 60 s time-outs pass in 3 s and 6 s; at 0.1 they last 300 s and
// 600 s, longer than any healthy run however slow the machine. With
// `fixed_rand` from 0 on, the C library's rand returns it at every call as
// well (tests/support/preload/fixed_rand.c), so every random draw is known.
std::vector<std::string> install_fast_clock(double speed, int fixed_rand = -1);

// Runs headless-install from `work` (a test folder) with `args`; HOME,
// XDG_DATA_HOME and TMPDIR point below `work`. Folder sizes are sampled
// every few milliseconds while it runs (see install_watch.h). `wrapper`
// (optional) goes before the tool's own argv: a program that sets the
// scene and then runs its arguments.
install_run_result install_run_headless(const std::string& work, const std::vector<std::string>& args,
                                        const install_line_fn& on_line = nullptr,
                                        const std::vector<std::string>& wrapper = {});
