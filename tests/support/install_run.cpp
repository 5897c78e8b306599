/*
 * Makes a sample release, works out what an install of it should write, and runs the headless
 * installer on it as a child process. The expected files come from the catalogue through the
 * engine's own planning, and the files found come from hashing the destination; both are maps from
 * relative path to MD5, so a test can compare them directly. A run copies the tool into the work
 * folder, lends the child its own environment, collects its output while a watch samples folder
 * sizes, then reaps it and fills in the result. The planning helper uses the engine's global
 * table, so a test should not hold records there across the call.
 */
#include "tests/support/install_run.h"

#include "files/file_compress.h"
#include "installer/directory/dir_read.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_select.h"

#include "tests/support/install_watch.h"
#include "tests/support/preload_env.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

const char* const INSTALL_HOSTS[3] = {"m1.volnair-test.example", "m2.volnair-test.example",
                                      "m3.volnair-test.example"};

// Waits for the process; its exit code (128 + signal), -1 when lost.
static int install_wait(int pid, install_run_result* r = nullptr)
{
    int status = 0;
    rusage ru{};
    // wait4 reports the resource use of this one child, where getrusage would add up all children
    // reaped so far.
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid)
        return -1;
    if (r) {
        r->cpu_s = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   1e-6 * double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
        // Linux gives ru_maxrss in kilobytes.
        r->rss_mb = double(ru.ru_maxrss) / 1024.0;
    }
    // Follows the shell's convention: an end by SIGKILL, signal 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool install_make_release(const std::string& root, int files, int kb)
{
    const std::string hosts = std::string(INSTALL_HOSTS[0]) + "," + INSTALL_HOSTS[1] + "," + INSTALL_HOSTS[2];
    const int pid = mirror_spawn({std::string(VOL_BINARY_DIR) + "/make-release", root, "--files",
                                  std::to_string(files), "--kb", std::to_string(kb), "--hosts", hosts,
                                  "--per-host"}, nullptr, nullptr);
    return install_wait(pid) == 0;
}

std::string install_release_folder(const std::string& root, const char* host)
{
    return root + "/" + host + "/mirror/Volnair9Demo/";
}

std::string install_archive_request(const std::string& rel)
{
    std::string out;
    // Only spaces are escaped: "bin/a b" becomes
    // "/mirror/Volnair9Demo/Volnair%209%20Demo/bin/a%20b.zip".
    for (char c : "/mirror/Volnair9Demo/Volnair 9 Demo/" + rel + ".zip")
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

bool install_edit_catalogue(const std::string& root, const std::function<std::string(const std::string&)>& edit)
{
    for (const char* host : INSTALL_HOSTS) {
        const std::string folder = install_release_folder(root, host);
        const std::string text = edit(install_read_file(folder + "directory.txt"));
        install_write_file(folder + "directory.txt", text);
        // The old archive is removed first, so the one left beside the text cannot hold the
        // earlier catalogue.
        fs::remove(folder + "directory.txt.zip");
        // install_write_file reports nothing, so reading the text back is what detects a failed
        // write. A failure returns at once, leaving hosts handled earlier already edited.
        if (install_read_file(folder + "directory.txt") != text ||
            !install_make_zip(folder + "directory.txt.zip", "directory.txt", text))
            return false;
    }
    return true;
}

std::vector<INST_file_version> install_wanted_versions(const std::string& root, INST_os target)
{
    INST_dir_read(install_release_folder(root, INSTALL_HOSTS[0]) + "directory.txt");
    // The target and the wanted kinds are set before the planning is asked. INST_target_os keeps
    // this value after the return.
    INST_target_os = target;
    INST_plan_set_kinds(1, 1);
    std::vector<INST_file_version> out;
    for (size_t e = 0; e < INST_file_table.size(); ++e)
        if (INST_plan_is_wanted(unsigned(e), unsigned(INST_file_table[e].size() - 1)))
            out.push_back(INST_file_table[e].back());
    INST_file_table.clear();
    return out;
}

std::map<std::string, std::string> install_wanted_files(const std::string& root, INST_os target)
{
    std::map<std::string, std::string> out;
    for (const INST_file_version& v : install_wanted_versions(root, target)) {
        // Tiles and entries marked as gone are left out, as they are not expected as files at
        // their own path.
        if (v.is_tile || v.sig_want == INST_SIG_GONE)
            continue;
        std::string rel = v.path;
        // Catalogue paths begin with the product's folder; without it the keys match those of
        // install_tree_md5.
        INST_path_strip_first_folder(rel);
        out[rel] = v.sig_want;
    }
    return out;
}

std::map<std::string, std::string> install_tree_md5(const std::string& folder)
{
    std::map<std::string, std::string> out;
    // Folders end in "/" and are skipped. out[rel] creates the key before hashing, so a file that
    // cannot be hashed still shows up in the map.
    for (const std::string& rel : install_list_tree(folder))
        if (rel.back() != '/')
            FILE_md5_hex(folder + rel, out[rel]);
    return out;
}

std::string install_other_system_lines(int n)
{
    std::string lines;
    // A line is 91 bytes for the first million files, so 96 each avoids growing the string.
    lines.reserve(size_t(n) * 96);
    char line[160];
    for (int i = 0; i < n; ++i) {
        // A thousand files share a folder: i = 12345 gives "Other/012/other_0012345.dat".
        std::snprintf(line, sizeof line, "FILE F 1 0 4 4 0123456789abcdef0123456789abcdef "
                                         "Volnair 9 Demo/Other/%03d/other_%07d.dat\n", i / 1000, i);
        lines += line;
    }
    return lines;
}

std::vector<std::string> install_fast_clock(double speed, int fixed_rand)
{
    // A negative value leaves rand alone; 0 is a valid fixed value. The env program sets the
    // variables for the tool only, so the test's own clock and rand are unaffected.
    if (fixed_rand < 0)
        return {"env", preload_env(VOL_FAST_CLOCK_LIB), "VOL_CLOCK_SPEED=" + std::to_string(speed)};
    return {"env", preload_env(VOL_FAST_CLOCK_LIB ":" VOL_FIXED_RAND_LIB), "VOL_CLOCK_SPEED=" + std::to_string(speed),
            "VOL_RAND=" + std::to_string(fixed_rand)};
}

install_run_result install_run_headless(const std::string& work, const std::vector<std::string>& args,
                                        const install_line_fn& on_line, const std::vector<std::string>& wrapper)
{
    install_run_result r;
    const std::string bin = work + "/bin/";
    fs::create_directories(bin);
    // A new file renamed over the old one: the old may still be mapped by
    // the last run's process for a moment after it was reaped (ETXTBSY).
    fs::copy_file(std::string(VOL_BINARY_DIR) + "/headless-install", bin + "headless-install.part",
                  fs::copy_options::overwrite_existing);
    fs::rename(bin + "headless-install.part", bin + "headless-install");
    for (const char* d : {"home", "data", "tmp"})
        fs::create_directories(work + "/" + d);
    // The child gets the test's folders; this process keeps its own.
    const char* const names[] = {"HOME", "XDG_DATA_HOME", "TMPDIR"};
    const std::string values[] = {work + "/home", work + "/data", work + "/tmp"};
    std::string saved[3];
    // Kept apart from the saved text, because a variable that was unset must be unset again, not
    // set to an empty string.
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* old = std::getenv(names[i]);
        had[i] = old != nullptr;
        saved[i] = old ? old : "";
        setenv(names[i], values[i].c_str(), 1);
    }
    std::vector<std::string> argv = wrapper;
    argv.push_back(bin + "headless-install");
    argv.insert(argv.end(), args.begin(), args.end());
    std::string dest;
    // "--dest=/a/b" gives "/a/b"; if the option is repeated, the last one counts.
    for (const std::string& a : args)
        if (a.rfind("--dest=", 0) == 0)
            dest = a.substr(7);
    // Started before the child, so its first writes are not missed. Index 0 is the destination and
    // index 1 the temporary folder in the calls below.
    install_disk_watch watch({dest, work + "/tmp"});
    int out = -1;
    const auto t0 = std::chrono::steady_clock::now();
    const int pid = mirror_spawn(argv, nullptr, &out);
    // The child has its copy of the environment by now, so this process takes its own values back
    // before any callback runs.
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
    // An empty string ends the reading.
    for (std::string line = mirror_read_line(out, 120000); !line.empty(); line = mirror_read_line(out, 120000)) {
        r.lines.push_back(line);
        if (on_line)
            on_line(pid, line);
    }
    close(out);
    // The child is reaped only after the callbacks are done, so the pid they receive cannot yet
    // have passed to another process.
    r.exit_code = install_wait(pid, &r);
    r.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Stopped before its figures are read, so that they no longer change.
    watch.stop();
    r.dest_peak = dest.empty() ? 0 : watch.peak(0);
    r.dest_settled_s = std::chrono::duration<double>(watch.last_change(0) - t0).count();
    // A first change dated before the start is raised to 0, the value that stands for no file
    // written.
    r.dest_first_s = std::max(0.0, std::chrono::duration<double>(watch.first_change(0) - t0).count());
    r.tmp_peak = watch.peak(1);
    r.log = install_read_file(bin + "Volnair Installer Log.txt");
    return r;
}
