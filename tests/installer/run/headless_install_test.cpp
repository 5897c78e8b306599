#include "files/file_compress.h"
#include "files/file_error.h"
#include "installer/directory/dir_read.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "files/http.h"
#include "graphics/frame_clock.h"
#include "installer/planning/plan_prepare.h"
#include "installer/planning/plan_select.h"
#include "installer/planning/plan_totals.h"
#include "installer/planning/target_os.h"
#include "installer/run/install_run.h"
#include "installer/servers/server_check.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_expand.h"
#include "installer/transfers/xfer_loop.h"
#include "platform/plat_utf8.h"
#include "tests/support/core_runtime.h"
#include "tests/support/install_run.h"
#include "tests/support/install_watch.h"
#include "tests/support/name_server.h"
#include "tests/support/nginx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <signal.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The most memory (MiB) a run may hold at its peak. A sanitizer's runtime
// adds its shadow memory and keeps freed blocks aside for a while, so its
// builds get room for that on top of the program's own.
#if VOL_SANITIZED == 2
constexpr double run_rss_limit_mb = 400.0;
#elif VOL_SANITIZED == 1
constexpr double run_rss_limit_mb = 200.0;
#else
constexpr double run_rss_limit_mb = 50.0;
#endif

struct HeadlessInstall : ::testing::Test {
    MirrorTempDir work;
    std::string root, dest;
    std::unique_ptr<MirrorServer> mirror;

    void SetUp() override
    {
        ASSERT_FALSE(work.path().empty());
        root = work.path() + "/release";
        dest = work.path() + "/parent/Volnair Demo/";
        ASSERT_TRUE(install_make_release(root, 40, 6));
        fs::create_directories(work.path() + "/parent");
        mirror = std::make_unique<MirrorServer>(root);
        ASSERT_TRUE(mirror->ok());
    }
    // A run for `os` into `dest_arg` through the mirror, under `wrapper`
    // (see install_run_headless).
    install_run_result run(const std::string& os, const std::string& dest_arg,
                           const std::vector<std::string>& wrapper = {})
    {
        return install_run_headless(work.path(), {"--pref:_proxy_host=127.0.0.1",
                                                  "--pref:_proxy_port_int=" + std::to_string(mirror->port()),
                                                  "--os=" + os, "--pref:_log_actions=1", "--dest=" + dest_arg},
                                    nullptr, wrapper);
    }
    // run() with the tool's clock ten times as fast, so that the 30 s rests
    // of a file failing on every mirror pass in seconds.
    install_run_result run_fast(const std::string& os, const std::string& dest_arg)
    {
        return run(os, dest_arg, install_fast_clock(10));
    }
    // run() with the tool's clock at a tenth of the real one, so that no 30 s
    // rest nor 60 s time-out passes within a healthy run however slow the
    // machine: a run that ends shows it waited for neither.
    install_run_result run_slow(const std::string& os, const std::string& dest_arg)
    {
        return run(os, dest_arg, install_fast_clock(0.1));
    }
    // A Linux run into `dest` through the mirror, with `extra` options before
    // "--dest=" and under `wrapper` (see install_run_headless).
    install_run_result run_linux(const std::vector<std::string>& extra, const std::vector<std::string>& wrapper)
    {
        std::vector<std::string> args = {"--pref:_proxy_host=127.0.0.1",
                                         "--pref:_proxy_port_int=" + std::to_string(mirror->port()), "--os=LIN"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("--dest=" + dest);
        return install_run_headless(work.path(), args, nullptr, wrapper);
    }
    std::vector<INST_file_version> wanted_versions(INST_os target) { return install_wanted_versions(root, target); }
    std::map<std::string, std::string> wanted(INST_os target) { return install_wanted_files(root, target); }
    // The most bytes the temporary and the destination folders may hold at
    // once in a run for `target`: the check's own files and one archive per
    // slot, each within what the catalogue lists for it; the installed
    // files, and one of them a second time while it is expanded.
    std::pair<std::uintmax_t, std::uintmax_t> disk_bounds(INST_os target)
    {
        const std::string release = install_release_folder(root, INSTALL_HOSTS[0]);
        std::uintmax_t tmp = fs::file_size(root + "/www.quennard-research.example/serverlist9.txt") +
                             fs::file_size(release + "directory.txt") + fs::file_size(release + "directory.txt.zip");
        std::uintmax_t dest = 0, largest_archive = 0, largest_file = 0;
        for (const INST_file_version& v : wanted_versions(target)) {
            largest_archive = std::max<std::uintmax_t>(largest_archive, INST_xfer_size_limit(v.size_download));
            largest_file = std::max<std::uintmax_t>(largest_file, INST_xfer_size_limit(v.size_install));
            dest += INST_xfer_size_limit(v.size_install);
        }
        return {tmp + std::size(INSTALL_HOSTS) * largest_archive, dest + largest_file};
    }
    // What a run against a hostile mirror keeps: memory under the limit, the
    // folders within `bounds` (from disk_bounds), no temporary folder left.
    void expect_bounded(const install_run_result& r, const std::pair<std::uintmax_t, std::uintmax_t>& bounds)
    {
        EXPECT_LT(r.rss_mb, run_rss_limit_mb);
        EXPECT_LE(r.tmp_peak, bounds.first);
        EXPECT_LE(r.dest_peak, bounds.second);
        EXPECT_TRUE(install_list_tree(work.path() + "/tmp").empty());
    }
    // The file of `want` whose archive is the largest (the first of equals),
    // and that archive's size in `size`.
    std::string largest_archive(const std::map<std::string, std::string>& want, std::uintmax_t& size)
    {
        std::string largest;
        size = 0;
        for (const auto& [rel, md5] : want) {
            const auto zip = fs::file_size(install_release_folder(root, INSTALL_HOSTS[0]) + "Volnair 9 Demo/" + rel + ".zip");
            if (zip > size)
                largest = rel, size = zip;
        }
        return largest;
    }
    // Has every mirror send the largest archive of `want` in small pieces,
    // so that a run is still going at its first progress line, or, given
    // `seconds`, at a pace that takes that long for the whole of it; its file.
    std::string trickle_largest_archive(const std::map<std::string, std::string>& want, int seconds = 0)
    {
        std::uintmax_t size = 0;
        const std::string largest = largest_archive(want, size);
        for (const char* host : INSTALL_HOSTS)
            mirror->fault(host, install_archive_request(largest), seconds > 0 ? "rate" : "split", -1,
                          int(std::max<std::uintmax_t>(1, size / (seconds > 0 ? seconds : 20000))));
        return largest;
    }
    std::map<std::string, std::string> installed() { return install_tree_md5(dest); }
    // A run_slow() into a fresh `dest` that one mirror's failing archives do
    // not hold up: exit 0, every file of `want` whole, no alert, none of the
    // mirror's rests waited out, no temporary folder left. Its log in `log`.
    void expect_installed_past_a_mirror(const std::map<std::string, std::string>& want, std::string& log);
    // The files below dest, each checked to be one of `want` and whole.
    std::map<std::string, std::string> installed_whole(const std::map<std::string, std::string>& want)
    {
        const auto got = installed();
        for (const auto& [rel, md5] : got) {
            const auto it = want.find(rel);
            EXPECT_NE(it, want.end()) << rel;
            if (it != want.end()) {
                EXPECT_EQ(md5, it->second) << rel;
            }
        }
        return got;
    }
    // A run whose server check was given up: exit 1; a last line, told once
    // in the log, that matches `last` (into `m`) with the seconds, two
    // minutes and a few more at most (`most`), in its first group and one of
    // `named` in its second; nothing left of the destination or the
    // temporary folder.
    void expect_given_up(const install_run_result& r, const std::regex& last, const std::vector<std::string>& named,
                         std::smatch& m, int most = 125)
    {
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_FALSE(fs::exists(dest));
        EXPECT_TRUE(install_list_tree(work.path() + "/tmp").empty());
        ASSERT_FALSE(r.lines.empty());
        ASSERT_TRUE(std::regex_match(r.lines.back(), m, last)) << r.lines.back();
        EXPECT_GE(std::stoi(m[1].str()), 120);
        EXPECT_LE(std::stoi(m[1].str()), most);
        EXPECT_NE(std::find(named.begin(), named.end(), m[2].str()), named.end()) << m[2].str();
        EXPECT_EQ(core_count(r.log, "HEADLESS: " + r.lines.back() + "\n"), 1);
    }
    // The bytes of a directory archive that Info-ZIP's zip makes of
    // `entries` (see install_zip_tool).
    std::string zip_bytes(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const std::string zip = work.path() + "/made.zip";
        EXPECT_TRUE(install_zip_tool(zip, entries));
        const std::string bytes = install_read_file(zip);
        fs::remove(zip);
        return bytes;
    }
    // Directory archives whose catalogue the reader cannot take, made from
    // the release's own: empty, alone or the later of two entries of its
    // name, and whole with a FILE line whose path ends in "/".
    std::vector<std::pair<const char*, std::string>> untakable_catalogues()
    {
        const std::string good = install_read_file(install_release_folder(root, INSTALL_HOSTS[0]) + "directory.txt");
        return {{"an empty directory.txt", zip_bytes({{"directory.txt", ""}})},
                {"an empty directory.txt after a good one", zip_bytes({{"directory.txt", good}, {"directory.txt", ""}})},
                {"a FILE line whose path ends in /",
                 zip_bytes({{"directory.txt", good + "FILE F 0 0 1 1 " + std::string(32, 'a') + " Manuals/\n"}})}};
    }
    // How many requests the mirror had for `path` (the request's form) on `host`.
    size_t requests_for(const std::string& host, const std::string& path)
    {
        size_t n = 0;
        for (const MirrorRequest& q : mirror->requests())
            n += q.bytes.find("http://" + host + path) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_F(HeadlessInstall, NewFolderReceivesExactlyTheWantedFiles)
{
    const std::vector<std::pair<INST_os, std::string>> targets = {{INST_OS_LIN, "LIN"}, {INST_OS_APL, "APL"}};
    for (const auto& [target, name] : targets) {
        fs::remove_all(dest);
        const install_run_result r = run(name, dest);
        ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
        const auto want = wanted(target);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(installed(), want) << name;
        for (const char* f : INSTALL_USER_FOLDERS)
            EXPECT_TRUE(fs::is_directory(dest + f)) << f;
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.back().rfind("installed " + std::to_string(want.size()) + " files, ", 0), 0u)
            << r.lines.back();
        EXPECT_TRUE(install_list_tree(work.path() + "/tmp").empty());
        EXPECT_GE(r.dest_peak, install_tree_bytes(dest)) << name;
        EXPECT_GT(r.dest_settled_s, 0.0) << name;   // the files came during the run
        EXPECT_LT(r.dest_settled_s, r.wall_s + 0.5) << name;
        EXPECT_GT(r.rss_mb, 1.0) << name;
        EXPECT_LT(r.rss_mb, run_rss_limit_mb) << name;
        EXPECT_NE(r.log.find("EXPANDING file " + dest), std::string::npos);
        EXPECT_NE(install_read_file(work.path() + "/data/Volnair/volnair_install.txt").find(dest),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(work.path() + "/data/Volnair/Volnair Installer.prf")) << "no preferences written";
        // Only the program the launch starts came executable, from its
        // archive entry made on Unix; the sample's Mac program was not.
        std::set<std::string> executable;
        for (const auto& [rel, md5] : installed())
            if ((fs::status(dest + rel).permissions() & fs::perms::owner_exec) != fs::perms::none)
                executable.insert(rel);
        const std::set<std::string> programs = {INST_os_program_path(INST_OS_LIN, "")};
        EXPECT_EQ(executable, target == INST_OS_LIN ? programs : std::set<std::string>{}) << name;
        if (target == INST_OS_LIN) {   // and it runs, and says so
            const std::string record = work.path() + "/started.txt";
            const std::string cmd =
                "VOLNAIR_SAMPLE_STARTED='" + record + "' '" + INST_os_program_path(target, dest) + "' a b";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
            EXPECT_EQ(install_read_file(record), "started a b\n");
        }
    }
}

// Answers with header names in lower case and no blank after the colon, and
// status lines without a reason, from every mirror and the list host.
TEST_F(HeadlessInstall, TerseHeadersInstall)
{
    mirror->fault("*", "*", "lowercase", -1);
    mirror->fault(INSTALL_HOSTS[1], "*", "lowercase", -1, 1);   // "HTTP/1.1 200 "
    const install_run_result r = run("LIN", dest);
    ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
    EXPECT_EQ(installed(), wanted(INST_OS_LIN));
    EXPECT_EQ(r.log.find("HTTP Error"), std::string::npos);
    EXPECT_EQ(r.log.find("Timeout for"), std::string::npos);
}

// Answers in the chunked coding without a Content-Length, as filtering
// servers and proxies send them, from every mirror and the list host, and
// from one mirror each after an interim answer whose fields are not its own.
TEST_F(HeadlessInstall, ChunkedAndInterimAnswersInstall)
{
    mirror->fault("*", "*", "chunked", -1);
    mirror->fault(INSTALL_HOSTS[1], "*", "interim", -1);
    const install_run_result r = run("LIN", dest);
    ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
    EXPECT_EQ(installed(), wanted(INST_OS_LIN));
    EXPECT_EQ(r.log.find("HTTP Error"), std::string::npos);
    EXPECT_EQ(r.log.find("Timeout for"), std::string::npos);
}

// One mirror answers every archive request without end: header lines that
// keep coming, a body that keeps coming, a length that lies. Its downloads
// end at once, the install completes from the two others, and memory and
// folders stay within what the catalogue allows.
TEST_F(HeadlessInstall, EndlessAnswersEndAndTheInstallCompletes)
{
    const auto want = wanted(INST_OS_LIN);
    const auto bounds = disk_bounds(INST_OS_LIN);
    const struct {
        const char* kind;
        int arg;
        const char* line;   // the log line the first failure writes
    } cases[] = {
        {"endless_head", -1, "bytes of header block."},
        {"endless_body", -1, "bytes it may have."},
        {"liar", 1000000000, "bytes it may have."},   // announces more than the catalogue's size
        {"liar", -1, nullptr},   // announces the true size; what follows may come too late to see
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.arg));
        mirror->clear();
        for (const auto& [rel, md5] : want)
            mirror->fault(INSTALL_HOSTS[0], install_archive_request(rel), c.kind, -1, c.arg);
        fs::remove_all(dest);
        const install_run_result r = run("LIN", dest);
        ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
        EXPECT_EQ(installed(), want);
        EXPECT_TRUE(!c.line || r.log.find(c.line) != std::string::npos) << c.line;
        size_t faulty = 0;
        for (const MirrorRequest& req : mirror->requests())
            faulty += req.bytes.find(std::string("http://") + INSTALL_HOSTS[0] + "/mirror/Volnair9Demo/Volnair%209") !=
                      std::string::npos;
        EXPECT_GE(faulty, 1u);   // the faulty mirror was asked
        EXPECT_EQ(r.log.find("Timeout for"), std::string::npos);
        expect_bounded(r, bounds);
    }
}

// An archive that inflates far past the size the catalogue lists for its
// file (an honest archive size, so its download passes) fails on every
// mirror: expansion stops before the excess reaches the disk each time, the
// file is given up and the run ends with its problem, memory and folders within what the catalogue allows.
TEST_F(HeadlessInstall, BombArchiveStopsWithinTheListedSize)
{
    const auto want = wanted(INST_OS_LIN);
    const auto victim = std::next(want.begin(), 3);
    const std::string name = fs::path(victim->first).filename().string();
    std::uintmax_t archive = 0;
    for (const char* host : INSTALL_HOSTS) {
        const std::string zip = install_release_folder(root, host) + "Volnair 9 Demo/" + victim->first + ".zip";
        fs::remove(zip);
        ASSERT_EQ(mirror_run({"python3", "-c",
                              "import sys, zipfile\n"
                              "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                              "    z.writestr(sys.argv[2], bytes(64 << 20))\n",
                              zip, name}), 0);
        archive = fs::file_size(zip);
    }
    // The catalogue lists the bomb's true archive size and the file's own
    // installed size.
    ASSERT_TRUE(install_edit_catalogue(root, [&](const std::string& text) {
        const size_t sig = text.find(" " + victim->second + " ");
        const size_t line = text.rfind("FILE F ", sig);
        size_t field = line;
        for (int i = 0; i < 4; ++i)
            field = text.find(' ', field) + 1;
        const size_t end = text.find(' ', field);
        return text.substr(0, field) + std::to_string((archive + 1023) / 1024) + text.substr(end);
    }));
    const auto bounds = disk_bounds(INST_OS_LIN);
    const install_run_result r = run_fast("LIN", dest);
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back().rfind("problem: a file could not be downloaded from any server: " + dest + victim->first, 0),
              0u) << r.lines.back();
    EXPECT_NE(r.log.find(FILE_error_text(FILE_ERR_ZIP_TOO_BIG)), std::string::npos);
    EXPECT_FALSE(fs::exists(dest + victim->first));
    for (const auto& [rel, md5] : installed())
        EXPECT_EQ(md5, want.at(rel)) << rel;
    expect_bounded(r, bounds);
}

// Catalogue paths no file system takes (a 1 MiB name, a path past 4096
// bytes) are skipped with a short log line each and never requested; the
// install completes with everything else.
TEST_F(HeadlessInstall, OverlongCatalogueNamesAreSkipped)
{
    const auto want = wanted(INST_OS_LIN);
    std::string deep;
    while (deep.size() <= 4200)
        deep += "folder/";
    const std::string huge(1 << 20, 'n');
    ASSERT_TRUE(install_edit_catalogue(root, [&](const std::string& text) {
        return text + "DIR Volnair 9 Demo/\nFILE F 3 0 1 1 0123456789abcdef0123456789abcdef " + huge +
               "\nFILE F 3 0 1 1 0123456789abcdef0123456789abcdef " + deep + "file.txt\n";
    }));
    const auto bounds = disk_bounds(INST_OS_LIN);
    const install_run_result r = run("LIN", dest);
    ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
    EXPECT_EQ(installed(), want);
    EXPECT_EQ(core_count(r.log, "DIRECTORY: skipped a path too long"), 2);
    EXPECT_LT(r.log.size(), 256u * 1024) << "the names are not logged whole";
    for (const MirrorRequest& q : mirror->requests()) {
        EXPECT_EQ(q.bytes.find(huge.substr(0, 300)), std::string::npos);
        EXPECT_EQ(q.bytes.find(deep.substr(0, 300)), std::string::npos);
    }
    expect_bounded(r, bounds);
}

// The longest a run that must not wait out a rest may take, in real
// seconds, under run_slow: half the rest it would otherwise sit out.
constexpr double slow_rest_half_s = 150.0;

void HeadlessInstall::expect_installed_past_a_mirror(const std::map<std::string, std::string>& want, std::string& log)
{
    fs::remove_all(dest);
    const install_run_result r = run_slow("LIN", dest);
    log = r.log;
    ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
    EXPECT_EQ(installed(), want);
    EXPECT_LT(r.wall_s, slow_rest_half_s);
    EXPECT_EQ(core_count(r.log, "The installer cannot extract a file."), 0) << r.log;
    EXPECT_TRUE(install_list_tree(work.path() + "/tmp").empty());
}

// One mirror fails every archive for good while two others are healthy:
// the failed files move to the healthy mirrors at once and the install
// completes without sitting out the failing mirror's 30 s rest.
TEST_F(HeadlessInstall, MirrorFailingForeverLeavesTheOthersToFinish)
{
    const auto want = wanted(INST_OS_LIN);
    for (const auto& [rel, md5] : want)
        mirror->fault(INSTALL_HOSTS[0], install_archive_request(rel), "500");
    const install_run_result r = run_slow("LIN", dest);
    ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
    EXPECT_EQ(installed(), want);
    EXPECT_LT(r.wall_s, slow_rest_half_s);
    size_t asked = 0;
    for (const MirrorRequest& q : mirror->requests())
        asked += q.bytes.find(std::string("http://") + INSTALL_HOSTS[0] + "/mirror/Volnair9Demo/Volnair%209") !=
                         std::string::npos ? 1 : 0;
    EXPECT_EQ(asked, 1u);   // it rests after its one failure, and the run ends first
}

// One mirror lies about every archive: a whole, valid zip archive whose
// file has other bytes. Whichever mirror it is, every run installs every
// file whole from the others, each of the liar's tries refused before
// anything of it is installed, without a problem and without waiting out
// the liar's rest.
TEST_F(HeadlessInstall, LyingMirrorLeavesEveryFileWhole)
{
    const auto want = wanted(INST_OS_LIN);
    for (const char* liar : INSTALL_HOSTS) {
        SCOPED_TRACE(liar);
        mirror->clear();
        for (const auto& [rel, md5] : want)
            mirror->fault(liar, install_archive_request(rel), "altered");
        std::string log;
        expect_installed_past_a_mirror(want, log);
        EXPECT_GE(core_count(log, "EXPAND: the archive "), 1) << log;
        EXPECT_EQ(core_count(log, "does not match its signature); nothing of it is installed\n"),
                  core_count(log, "EXPAND: the archive ")) << log;
    }
}

// Repacks each file's archive of the release folder `good` into the same
// place below the folder `liar` with the Python statements `repack`, run
// with the file's `name`, its `data`, the archive's `path` (removed) and a
// fresh folder `w` holding the file; zip(path, names..., opts=, cwd=) runs
// Info-ZIP's zip (names may begin with "-").
bool repack_archives(const std::string& good, const std::string& liar, const std::string& repack)
{
    const std::string script = "import os, subprocess, sys, tempfile, zipfile\n"
                               "def zip(path, *names, opts=(), cwd):\n"
                               "    subprocess.run(['zip', '-q', *opts, path] + ['./' + n for n in names], cwd=cwd, check=True)\n"
                               "good, liar = sys.argv[1], sys.argv[2]\n"
                               "for top, _, names in os.walk(os.path.join(good, 'Volnair 9 Demo')):\n"
                               "    for n in names:\n"
                               "        (info,) = zipfile.ZipFile(os.path.join(top, n)).infolist()\n"
                               "        name, data = info.filename, zipfile.ZipFile(os.path.join(top, n)).read(info)\n"
                               "        path = os.path.join(liar, os.path.relpath(top, good), n)\n"
                               "        os.remove(path)\n"
                               "        w = tempfile.mkdtemp()\n"
                               "        open(os.path.join(w, name), 'wb').write(data)\n" +
                               repack;
    return mirror_run({"python3", "-c", script, good, liar}) == 0;
}

// One mirror serves every file in an archive that unzip -t passes, made by
// a common tool. Entries that cannot be written side by side, or an
// encrypted entry, make each of its tries that mirror's failure, refused
// before anything of it is installed: the others install every file whole,
// without a problem and without waiting out its rest. A file in a folder
// the archive does not list (zip -D) is no fault: its folder is made
// where the archive is unpacked, and the file beside it installs.
TEST_F(HeadlessInstall, ArchivesOfAMirrorThatCannotBeWrittenAreItsFailure)
{
    const auto want = wanted(INST_OS_LIN);
    const std::string in = "        ";
    const struct {
        const char* what;
        std::string repack;
        int err;   // what each of the mirror's tries fails with
    } cases[] = {
        {"Python, a folder entry and a file of one name",
         in + "with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z: z.writestr(name + '/', ''); z.writestr(name, data)\n",
         FILE_ERR_ZIP_CORRUPT},
        {"Info-ZIP, a file, then a file under it",
         in + "os.makedirs(os.path.join(w, 't', name))\n" + in + "open(os.path.join(w, 't', name, 'e'), 'w').write('e')\n" +
             in + "zip(path, name, cwd=w)\n" + in + "zip(path, name + '/e', opts=['-D'], cwd=os.path.join(w, 't'))\n",
         FILE_ERR_ZIP_CORRUPT},
        {"Info-ZIP ZipCrypto", in + "zip(path, name, opts=['-P', 'secret'], cwd=w)\n", FILE_ERR_ZIP_ENCRYPTED},
        {"Info-ZIP -D, a file in a folder the archive does not list",
         in + "os.makedirs(os.path.join(w, 'd'))\n" + in + "open(os.path.join(w, 'd', 'e'), 'w').write('e')\n" +
             in + "zip(path, 'd/e', name, opts=['-D'], cwd=w)\n",
         0},
    };
    const std::string liar = install_release_folder(root, INSTALL_HOSTS[0]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(repack_archives(install_release_folder(root, INSTALL_HOSTS[1]), liar, c.repack));
        std::string log;
        expect_installed_past_a_mirror(want, log);
        const size_t refused = core_count(log, "(" + FILE_error_text(c.err) + "); nothing of it is installed\n");
        EXPECT_EQ(refused, core_count(log, "EXPAND: the archive ")) << log;
        if (c.err != 0)
            EXPECT_GE(refused, 1u) << log;
        else
            EXPECT_GE(core_count(log, "EXPAND: left out entries the catalogue does not list"), 1u) << log;
    }
}

// A catalogue line whose signature is no MD5 installs its archive unchecked,
// every entry of it. That archive, installed last (one mirror: one slot in
// the catalogue's order), also holds an entry named like a file installed
// and checked before it: the checked file keeps its catalogue bytes, the
// log names the entry left out, and the last line counts the files the
// catalogue lists, the unchecked one among them.
TEST_F(HeadlessInstall, UncheckedArchiveNeverReplacesACheckedFile)
{
    const auto want = wanted(INST_OS_LIN);
    const std::string folder = "Resources/data/000/";
    const std::string checked = folder + "file_000000.dat", unchecked = folder + "file_000039.dat";
    ASSERT_EQ(want.count(checked) + want.count(unchecked), 2u);
    const std::string sig = want.at(unchecked);
    ASSERT_TRUE(install_edit_catalogue(root, [&](std::string text) {
        return text.replace(text.find(" " + sig + " "), sig.size() + 2, " unchecked ");
    }));
    const std::string data = install_read_file(root + "/tree/Volnair 9 Demo/" + unchecked);
    for (const char* host : INSTALL_HOSTS)
        ASSERT_TRUE(install_zip_tool(install_release_folder(root, host) + "Volnair 9 Demo/" + unchecked + ".zip",
                                     {{"file_000039.dat", data}, {"file_000000.dat", "not the checked bytes\n"},
                                      {"readme.txt", "beside it\n"}}));
    const install_run_result r =
        run_linux({"--pref:_log_actions=1", "--server=" + std::string(INSTALL_HOSTS[0]) + "/mirror/"}, {});
    ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
    auto whole = want;
    whole[folder + "readme.txt"] = install_md5("beside it\n");   // moved in unchecked, as before
    EXPECT_EQ(installed(), whole);
    EXPECT_EQ(r.lines.back().rfind("installed " + std::to_string(want.size()) + " files, ", 0), 0u) << r.lines.back();
    EXPECT_EQ(core_count(r.log, "EXPAND: left out the entry file_000000.dat of the unchecked archive for " + dest +
                                    unchecked + ": it would replace " + dest + checked +
                                    ", which was checked against its signature\n"),
              1) << r.log;
    // The unchecked archive came last: every other file was in before it.
    const size_t last = r.log.find("EXPANDING file " + dest + unchecked + ",");
    ASSERT_NE(last, std::string::npos) << r.log;
    EXPECT_EQ(r.log.rfind("EXPANDING file "), last) << r.log;
}

// A mirror that ends every answer early, gracefully (half an archive, or
// half a header block, then it closes) fails each try at once, never by
// the 60 s idle limit: the others finish the install long before it.
TEST_F(HeadlessInstall, MirrorCuttingAnswersShortIsLeftAtOnce)
{
    const auto want = wanted(INST_OS_LIN);
    for (const char* kind : {"short", "cut_head"}) {
        SCOPED_TRACE(kind);
        mirror->clear();
        for (const auto& [rel, md5] : want)
            mirror->fault(INSTALL_HOSTS[1], install_archive_request(rel), kind);
        fs::remove_all(dest);
        const install_run_result r = run_slow("LIN", dest);
        ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
        EXPECT_EQ(installed(), want);
        EXPECT_LT(r.wall_s, slow_rest_half_s);
        EXPECT_NE(r.log.find("HTTP Error for "), std::string::npos);
        EXPECT_EQ(r.log.find("Timeout for "), std::string::npos) << r.log;
    }
}

// Every mirror fails one archive each time (the tool's clock runs ten times
// as fast, so its rests pass in seconds): the file is given up at its third
// failure on each, and the run ends with exit 1 and a last line naming it,
// the temporary folder gone, no part of the file installed, the files that
// came before it whole.
TEST_F(HeadlessInstall, ArchiveFailingOnEveryMirrorEndsTheRun)
{
    const auto want = wanted(INST_OS_LIN);
    const std::string victim = std::next(want.begin(), 2)->first;
    for (const char* host : INSTALL_HOSTS)
        mirror->fault(host, install_archive_request(victim), "404");
    const install_run_result r = install_run_headless(
        work.path(), {"--pref:_proxy_host=127.0.0.1", "--pref:_proxy_port_int=" + std::to_string(mirror->port()),
                      "--os=LIN", "--dest=" + dest},
        nullptr, install_fast_clock(10));
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back().rfind("problem: a file could not be downloaded from any server: " + dest + victim + " (", 0),
              0u) << r.lines.back();
    EXPECT_TRUE(install_list_tree(work.path() + "/tmp").empty());
    const auto got = installed();
    EXPECT_FALSE(got.count(victim));
    for (const auto& [rel, md5] : got) {
        ASSERT_TRUE(want.count(rel)) << rel;
        EXPECT_EQ(md5, want.at(rel)) << rel;
    }
    for (const char* host : INSTALL_HOSTS) {
        size_t asked = 0;
        for (const MirrorRequest& q : mirror->requests())
            asked += q.bytes.find(std::string("http://") + host + install_archive_request(victim)) != std::string::npos ? 1 : 0;
        EXPECT_EQ(asked, 3u) << host;
    }
    EXPECT_EQ(core_count(r.log, FILE_error_text(FILE_ERR_NET_GIVEN_UP)), 1);
    EXPECT_EQ(core_count(r.log, "Destination: " + dest + victim + "\n"), 1);
    EXPECT_NE(r.log.find(".volnair-test.example: status 404 Injected\n"), std::string::npos);
}

// A catalogue name that holds a C1 control (CSI, which a terminal in 8-bit
// mode takes as the start of a sequence) and a byte that is no UTF-8, for a
// file that no mirror has: the last line and the log naming it show both
// escaped, and neither the output nor the log holds them raw.
TEST_F(HeadlessInstall, GivenUpFileIsNamedEscaped)
{
    const std::string name = "evil\xc2\x9b" "2J\xff.dat";
    ASSERT_TRUE(install_edit_catalogue(root, [&](const std::string& text) {
        return text + "DIR Volnair 9 Demo/\nFILE F 0 0 1 1 0123456789abcdef0123456789abcdef " + name + "\n";
    }));
    const install_run_result r = run_fast("LIN", dest);
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back().rfind("problem: a file could not be downloaded from any server: " + dest +
                                       "evil\\xc2\\x9b2J\\xff.dat (", 0),
              0u)
        << r.lines.back();
    for (const std::string& line : r.lines) {
        EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos) << line;
        EXPECT_EQ(line.find('\xff'), std::string::npos) << line;
    }
    EXPECT_EQ(r.log.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(r.log.find('\xff'), std::string::npos);
    EXPECT_EQ(core_count(r.log, "Destination: " + dest + "evil\\xc2\\x9b2J\\xff.dat\n"), 1);
}

// The bytes of `text` that a terminal or a log reader takes for a control:
// C0 but line feeds and tabs, DEL, C1 (as UTF-8 and as single 8-bit
// bytes) and bytes that are no UTF-8; "" when there are none.
std::string raw_controls(const std::string& text)
{
    std::string found;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        uint32_t cp = 0;
        const int n = PLAT_utf8_decode(p, end, cp);
        if (n == 0 || (PLAT_is_control(cp) && cp != '\n' && cp != '\t'))
            found.append(reinterpret_cast<const char*>(p), size_t(std::max(n, 1)));
        p += std::max(n, 1);
    }
    return found;
}

// A Linux run (its file actions logged) on a pseudo-terminal, its clock
// `speed` times as fast; `terminal` gets every byte it put on the terminal.
install_run_result run_on_terminal(HeadlessInstall& t, double speed, std::string& terminal)
{
    const std::string transcript = t.work.path() + "/terminal.txt";
    std::vector<std::string> wrapper = {"python3", VOL_SOURCE_DIR "/tests/support/pty_run.py", transcript};
    const std::vector<std::string> fast = install_fast_clock(speed);
    wrapper.insert(wrapper.end(), fast.begin(), fast.end());
    install_run_result r = t.run("LIN", t.dest, wrapper);
    terminal = install_read_file(transcript);
    return r;
}

// Catalogue names holding C1 (as UTF-8 and as single 8-bit bytes) and bytes
// that are no UTF-8 meet a terminal: `unchecked` through a signature that is
// no MD5 and holds a window-title sequence and a CSI colour, `refused` in
// an archive every mirror serves damaged, so it is refused and given up.
// Neither the terminal nor the log gets a raw control byte, and both name
// each file with those bytes as "\xNN".
TEST_F(HeadlessInstall, OutsideNamesReachTheTerminalAndTheLogEscaped)
{
    const std::string evil = "\xc2\x9b" "2J\x9b" "31m\xff";   // C1 CSI as UTF-8, as one byte, no UTF-8
    const std::string shown = "\\xc2\\x9b2J\\x9b31m\\xff";
    const std::string unchecked = "unchecked" + evil + ".dat", refused = "refused" + evil + ".dat";
    for (const char* host : INSTALL_HOSTS) {
        const std::string folder = install_release_folder(root, host) + "Volnair 9 Demo/";
        ASSERT_TRUE(install_make_zip(folder + unchecked + ".zip", unchecked, "installed unchecked\n"));
        install_write_file(folder + refused + ".zip", "PK\x03\x04 broken");
    }
    ASSERT_TRUE(install_edit_catalogue(root, [&](const std::string& text) {
        return text + "DIR Volnair 9 Demo/\nFILE F 0 0 1 1 \x1b]0;owned\x07\x1b[31m " + unchecked + "\nFILE F 0 0 1 1 " +
               install_md5("refused\n") + " " + refused + "\n";
    }));
    std::string terminal;
    const install_run_result r = run_on_terminal(*this, 10, terminal);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(raw_controls(terminal), "") << terminal;
    EXPECT_EQ(raw_controls(r.log), "") << r.log;
    EXPECT_EQ(install_read_file(dest + unchecked), "installed unchecked\n");
    const std::string in_log[] = {
        "EXPAND: the catalogue's signature \"\\x1b]0;owned\\x07\\x1b[31m\" of " + dest + "unchecked" + shown +
            ".dat is no MD5",
        "EXPANDING file " + dest + "unchecked" + shown + ".dat, with result=0.",
        " for " + dest + "refused" + shown + ".dat is refused (",
        "\nDestination: " + dest + "refused" + shown + ".dat\n",
    };
    for (const std::string& line : in_log)
        EXPECT_NE(r.log.find(line), std::string::npos) << line << "\n" << r.log;
    const std::string on_terminal[] = {
        "\nDestination: " + dest + "refused" + shown + ".dat\n",
        "problem: a file could not be downloaded from any server: " + dest + "refused" + shown + ".dat (",
    };
    for (const std::string& line : on_terminal)
        EXPECT_NE(terminal.find(line), std::string::npos) << line << "\n" << terminal;
}

// A catalogue that lists a file and a folder of one name, that name holding
// C1 and a byte that is no UTF-8: the extraction alert's "Destination:" line
// reaches the terminal and the log escaped.
TEST_F(HeadlessInstall, ExtractionAlertNamesItsDestinationEscaped)
{
    const std::string twice = "twice\xc2\x9b" "2J\x9b" "31m\xff", shown = "twice\\xc2\\x9b2J\\x9b31m\\xff";
    const std::map<std::string, std::string> bodies = {{twice, "a file\n"}, {twice + "/in.dat", "in a folder\n"}};
    for (const char* host : INSTALL_HOSTS)
        for (const auto& [rel, body] : bodies)
            ASSERT_TRUE(install_make_zip(install_release_folder(root, host) + "Volnair 9 Demo/" + rel + ".zip",
                                         fs::path(rel).filename().string(), body));
    ASSERT_TRUE(install_edit_catalogue(root, [&](const std::string& text) {
        std::string lines = text + "DIR Volnair 9 Demo/\n";
        for (const auto& [rel, body] : bodies)
            lines += "FILE F 0 0 1 1 " + install_md5(body) + " " + rel + "\n";
        return lines;
    }));
    std::string terminal;
    const install_run_result r = run_on_terminal(*this, 10, terminal);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(raw_controls(terminal), "") << terminal;
    EXPECT_EQ(raw_controls(r.log), "") << r.log;
    EXPECT_EQ(core_count(r.log, "The installer cannot extract a file."), 1) << r.log;
    EXPECT_NE(r.log.find("\nDestination: " + dest + shown), std::string::npos) << r.log;
    EXPECT_NE(terminal.find("\nDestination: " + dest + shown), std::string::npos) << terminal;
}

// A FILE line whose name ends in "/" names no file; its name, holding a
// window-title sequence, a CSI colour and C1, reaches the terminal and the
// log escaped, whatever the run then does with that catalogue.
TEST_F(HeadlessInstall, PathWithoutAFileIsNamedEscaped)
{
    ASSERT_TRUE(install_edit_catalogue(root, [&](const std::string& text) {
        return text + "FILE F 0 0 1 1 0123456789abcdef0123456789abcdef Volnair 9 Demo/\x1b]0;owned\x07\x1b[31mred\xc2\x9b\xff/\n";
    }));
    std::string terminal;
    const install_run_result r = run_on_terminal(*this, 50, terminal);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(raw_controls(terminal), "") << terminal;
    EXPECT_EQ(raw_controls(r.log), "") << r.log;
    EXPECT_NE(r.log.find("Volnair 9 Demo/\\x1b]0;owned\\x07\\x1b[31mred\\xc2\\x9b\\xff/"), std::string::npos) << r.log;
}

// The same road inside this process, so that the frame clock can be moved
// past the 30 s rest of a failed slot and the 60 s idle limit of a short
// body instead of waiting for them.
TEST_F(HeadlessInstall, MirrorFaultsGiveTheSameResult)
{
    const auto want = wanted(INST_OS_LIN);
    auto it = want.begin();
    for (int i = 0; i < 3; ++i, ++it) {
        const std::string zip = install_archive_request(it->first);
        mirror->fault(INSTALL_HOSTS[0], zip, "500", 1);
        mirror->fault(INSTALL_HOSTS[1], zip, "short", 1);
    }
    mirror->fault(INSTALL_HOSTS[2], "*", "drop", 2);

    HTTP_reset_client();
    HTTP_client.proxy_host = "127.0.0.1";
    HTTP_client.proxy_port = mirror->port();
    INST_server_list.clear();
    INST_server_check_reset();
    INST_temp_folder = work.path() + "/tmp/";
    fs::create_directories(INST_temp_folder);
    setenv("XDG_DATA_HOME", (work.path() + "/data").c_str(), 1);
    INST_target_os = INST_OS_LIN;
    FRAME_set_now(10.0f);
    for (int frame = 0; frame < 100000 && INST_server_state != INST_server_ready; ++frame) {
        INST_server_check_step();
        FRAME_advance(0.002f);   // a host's rest after a failure passes within 500 frames
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_EQ(INST_server_state, INST_server_ready);
    // After the check, so that its directory fetch is left alone: each mirror
    // meets its faults on its first archive requests, whichever files they are.
    mirror->fault(INSTALL_HOSTS[0], "*", "500", 1);
    mirror->fault(INSTALL_HOSTS[1], "*", "short", 1);
    mirror->fault(INSTALL_HOSTS[0], "*", "drop", 1);
    INST_install_path = dest;
    ASSERT_FALSE(fs::exists(dest));   // a new folder: nothing local, everything wanted is fetched
    INST_plan_prepare();
    EXPECT_EQ(INST_totals.files_to_install, int32_t(want.size()));

    int result = INST_RUN_GOING;
    float seen = -1;
    int quiet = 0;
    for (int frame = 0; frame < 20000 && result == INST_RUN_GOING; ++frame) {
        result = INST_install_frame();
        const float now_seen = INST_xfer_state.kb_downloaded + INST_xfer_state.kb_in_flight +
                               float(INST_xfer_state.retry.size());
        quiet = now_seen == seen ? quiet + 1 : 0;
        seen = now_seen;
        if (quiet == 5) {
            FRAME_advance(31.0f);   // nothing moved: rests and idle limits pass
            quiet = 0;
        }
    }
    EXPECT_EQ(result, INST_RUN_TO_FINISH);
    EXPECT_EQ(INST_install_problem, 0);
    EXPECT_EQ(installed(), want);
    size_t archive_requests = 0;
    for (const MirrorRequest& r : mirror->requests())
        archive_requests += r.bytes.find("Volnair%209%20Demo/") != std::string::npos ? 1 : 0;
    EXPECT_GE(archive_requests, want.size() + 5);   // three drops, a 500 and a short body came again
    EXPECT_NE(install_read_file(work.path() + "/data/Volnair/volnair_install.txt").find(dest), std::string::npos);
    for (const std::string& left : install_list_tree(INST_temp_folder))
        EXPECT_EQ(left.find(".zip"), std::string::npos) << left;   // the check's own files may stay
    HTTP_reset_client();
    INST_file_table.clear();
    INST_server_list.clear();
}

TEST_F(HeadlessInstall, BadArchivesEndWithTheProblem)
{
    const auto want = wanted(INST_OS_LIN);
    const std::string victim = std::next(want.begin(), 5)->first;
    // Does not compress, so its middle is the entry's data; small enough that
    // its archive is within the size the catalogue lists, so it downloads.
    std::string noise(2048, '\0');
    uint32_t seed = 12345;
    for (char& b : noise)
        b = char((seed = seed * 1103515245u + 12345u) >> 24);
    enum damage_kind { intact, midway, local_crc };
    const struct {
        const char* what;
        const char* entry;
        std::string data;
        damage_kind damage = intact;
        int err = 0;   // the failure the last line's alert names, when the case names one
    } cases[] = {
        {"corrupt", nullptr, "PK\x03\x04 broken"},
        {"escaping", "../x", "outside"},
        {"escaping the install folder", "../../../../../x", "outside"},   // to the test's own folder
        {"tampered", "", "content that does not match"},
        {"damaged midway", "", noise, midway, FILE_ERR_ZIP_CORRUPT},   // its data fails the CRC-32
        {"a local header that disagrees", "", noise, local_crc, FILE_ERR_ZIP_CORRUPT},
    };
    for (const auto& c : cases) {
        for (const char* host : INSTALL_HOSTS) {
            const std::string zip = install_release_folder(root, host) + "Volnair 9 Demo/" + victim + ".zip";
            fs::remove(zip);
            if (!c.entry)
                install_write_file(zip, c.data);
            else
                install_make_zip(zip, *c.entry ? c.entry : fs::path(victim).filename().string(), c.data);
            if (c.damage != intact) {
                std::string bytes = install_read_file(zip);
                const size_t from = c.damage == midway ? bytes.size() / 2 : 14, to = from + (c.damage == midway ? 64 : 1);
                for (size_t i = from; i < to; ++i)
                    bytes[i] = char(~bytes[i]);
                install_write_file(zip, bytes);
            }
        }
        fs::remove_all(dest);
        // Each mirror's tries fail like broken downloads until the file is given up.
        const install_run_result r = run_fast("LIN", dest);
        EXPECT_EQ(r.exit_code, 1) << c.what;
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.back().rfind("problem: a file could not be downloaded from any server: " + dest + victim, 0),
                  0u) << c.what << ": " << r.lines.back();
        EXPECT_FALSE(fs::exists(dest + victim)) << c.what;
        if (c.err != 0) {
            EXPECT_NE(r.log.find(": " + FILE_error_text(c.err) + "\nDestination: " + dest + victim + "\n"), std::string::npos)
                << c.what << ": " << r.log;
        }
        for (const auto& [rel, md5] : installed()) {
            ASSERT_TRUE(want.count(rel)) << c.what << ": " << rel;
            EXPECT_EQ(md5, want.at(rel)) << c.what << ": " << rel;
        }
        for (const std::string& rel : install_list_tree(work.path() + "/parent"))
            EXPECT_EQ(rel.rfind("Volnair Demo/", 0), 0u) << c.what << ": " << rel;
        EXPECT_FALSE(fs::exists(work.path() + "/x"));
        EXPECT_TRUE(install_list_tree(work.path() + "/tmp").empty()) << c.what;
    }
}

// The largest archive trickles from every mirror in pieces of a few bytes,
// so the run outlasts a second: the lines before the last are progress
// lines, the first after a second, each a second after the one before.
TEST_F(HeadlessInstall, ProgressLineOnceASecond)
{
    const auto want = wanted(INST_OS_LIN);
    std::uintmax_t size = 0;
    const std::string largest = largest_archive(want, size);
    const int piece = int(std::max<std::uintmax_t>(1, size / 7000));   // each piece follows a 0.5 ms pause
    for (const char* host : INSTALL_HOSTS)
        mirror->fault(host, install_archive_request(largest), "split", -1, piece);
    const install_run_result r = run("LIN", dest);
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines.back().rfind("installed " + std::to_string(want.size()) + " files, ", 0), 0u);
    const std::regex progress(
        R"((checking servers|installing): [0-9]+ of [0-9]+ kilobytes downloaded, [0-9]+ in flight, ([0-9]+\.[0-9]) s)");
    double previous = 0.0;   // the first line waits for the first second too
    for (size_t i = 0; i + 1 < r.lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r.lines[i], m, progress)) << r.lines[i];
        const double at = std::stod(m[2].str());
        EXPECT_GE(at - previous, 0.9) << r.lines[i];   // printed to a tenth
        previous = at;
    }
}

// A catalogue with 300,000 entries the install does not need is walked
// past without a rest between its steps: the run ends once the few files
// it needs are in. What each entry costs is bench/install_walk_bench's.
TEST_F(HeadlessInstall, EntriesForOtherSystemsAreWalkedPastWithoutARest)
{
    const auto want = wanted(INST_OS_LIN);
    ASSERT_TRUE(install_edit_catalogue(root, [](const std::string& text) {
        return text + install_other_system_lines(300000);
    }));
    const install_run_result r = run_slow("LIN", dest);
    ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
    EXPECT_EQ(installed(), want);
    EXPECT_LT(r.wall_s, slow_rest_half_s);
}

// A close signal half-way (the largest archive trickles in, for a minute)
// ends the run through its normal way out, long before the archive could
// be whole: the last line names the stop, the private temporary folder is
// gone, and every file installed is whole. How soon the run ends is bounded
// by the trickle, not by a machine's speed.
TEST_F(HeadlessInstall, CloseSignalStopsTheRunCleanly)
{
    const auto want = wanted(INST_OS_LIN);
    const int trickle_s = 60;
    const std::string largest = trickle_largest_archive(want, trickle_s);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        fs::remove_all(dest);
        std::chrono::steady_clock::time_point sent;
        const install_run_result r = install_run_headless(
            work.path(), {"--pref:_proxy_host=127.0.0.1", "--pref:_proxy_port_int=" + std::to_string(mirror->port()),
                          "--os=LIN", "--dest=" + dest},
            [&](int pid, const std::string& line) {
                if (line.rfind("installing: ", 0) == 0 && sent == std::chrono::steady_clock::time_point()) {
                    sent = std::chrono::steady_clock::now();
                    kill(pid, sig);
                }
            });
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        ASSERT_NE(sent, std::chrono::steady_clock::time_point()) << sig << ": no progress line came";
        EXPECT_EQ(r.exit_code, 1) << sig;
        EXPECT_LT(took, trickle_s / 2.0) << sig << ": the run waited for the largest archive";
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.back().rfind("problem: the installation was stopped", 0), 0u) << r.lines.back();
        EXPECT_TRUE(install_list_tree(work.path() + "/tmp").empty()) << sig;
        SCOPED_TRACE(sig);
        const auto got = installed_whole(want);
        EXPECT_LT(got.size(), want.size());
        EXPECT_FALSE(got.count(largest));
    }
}

// An output that closes (a pipe into "head -2") is a close request: the
// run stops as after a close signal, long before the trickled archive could
// be whole, with exit 1, the stop in the log and the temporary folder
// removed; the new folder holds only whole files.
TEST_F(HeadlessInstall, ClosedOutputStopsTheRunCleanly)
{
    const auto want = wanted(INST_OS_LIN);
    const int trickle_s = 60;
    const std::string largest = trickle_largest_archive(want, trickle_s);
    const install_run_result r = run_linux(
        {}, {"bash", "-c", "\"$@\" | head -2; exit \"${PIPESTATUS[0]}\"", "bash"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_LT(r.wall_s, trickle_s / 2.0) << "the run waited for the largest archive";
    EXPECT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(core_count(r.log, "HEADLESS: the output is closed: the run stops\n"), 1) << r.log;
    EXPECT_EQ(core_count(r.log, "HEADLESS: finished with exit code 1\n"), 1) << r.log;
    EXPECT_TRUE(install_list_tree(work.path() + "/tmp").empty());
    EXPECT_FALSE(installed_whole(want).count(largest));
    EXPECT_TRUE(fs::is_directory(dest)) << "kept, as after a close signal";
}

// A run killed outright leaves its temporary folder behind, its lock gone
// with the process; the next run removes it, says so in the log, and
// installs as usual.
TEST_F(HeadlessInstall, FolderOfAKilledRunIsRemovedByTheNext)
{
    const auto want = wanted(INST_OS_LIN);
    trickle_largest_archive(want);
    const std::vector<std::string> args = {"--pref:_proxy_host=127.0.0.1",
                                           "--pref:_proxy_port_int=" + std::to_string(mirror->port()), "--os=LIN",
                                           "--dest=" + dest};
    const install_run_result killed = install_run_headless(work.path(), args, [](int pid, const std::string& line) {
        if (line.rfind("installing: ", 0) == 0)
            kill(pid, SIGKILL);
    });
    ASSERT_EQ(killed.exit_code, 128 + SIGKILL);
    EXPECT_EQ(core_count(killed.log, "TEMP:"), 0) << "nothing to remove, nothing said";
    const std::vector<std::string> left = install_list_tree(work.path() + "/tmp");
    ASSERT_FALSE(left.empty());
    const std::string folder = left.front().substr(0, left.front().find('/') + 1);
    EXPECT_EQ(folder.rfind("volnair-", 0), 0u) << folder;
    EXPECT_TRUE(std::count(left.begin(), left.end(), folder + ".lock")) << "the lock file of the killed run";

    mirror->clear();
    fs::remove_all(dest);
    const install_run_result next = install_run_headless(work.path(), args);
    ASSERT_EQ(next.exit_code, 0) << (next.lines.empty() ? "" : next.lines.back());
    EXPECT_EQ(installed(), want);
    EXPECT_TRUE(install_list_tree(work.path() + "/tmp").empty());
    EXPECT_EQ(core_count(next.log, "TEMP: removed " + work.path() + "/tmp/" + folder +
                                       ", the temporary folder of a run that has ended\n"),
              1)
        << next.log;
    EXPECT_EQ(core_count(next.log, "TEMP:"), 1);
}

// A temporary folder with no room left (a file system of its own, in a
// mount namespace of the run's own, whose every inode is taken once the
// private folder exists; permissions would not stop a test run as root):
// the tool says once why the server list cannot be fetched, with the
// system's text, asks once a second meanwhile, and a close signal ends it.
TEST_F(HeadlessInstall, FullTemporaryFolderIsReportedOnce)
{
    const std::string probe = work.path() + "/probe";
    fs::create_directories(probe);
    if (mirror_run({"unshare", "-m", "sh", "-c", "mount -t tmpfs tmpfs '" + probe + "'"}) != 0)
        GTEST_SKIP() << "no mount namespace for a file system of the test's own";
    // Room for the root and the private folder; ThreadSanitizer's runtime
    // holds one more, a file of its own it makes there at start.
#if VOL_SANITIZED == 2
    const std::string inodes = "3";
#else
    const std::string inodes = "2";
#endif
    const std::string mount_then_run =
        "mount -t tmpfs -o nr_inodes=" + inodes + ",size=1m tmpfs \"$TMPDIR\" && exec \"$0\" \"$@\"";
    int progress_after = -1;
    const install_run_result r = install_run_headless(
        work.path(),
        {"--pref:_proxy_host=127.0.0.1", "--pref:_proxy_port_int=" + std::to_string(mirror->port()), "--os=LIN",
         "--dest=" + dest},
        [&](int pid, const std::string& line) {
            if (line.rfind("checking servers: cannot write", 0) == 0)
                progress_after = 0;
            else if (progress_after >= 0 && ++progress_after == 3)
                kill(pid, SIGTERM);
        },
        {"unshare", "-m", "sh", "-c", mount_then_run});
    EXPECT_EQ(r.exit_code, 1);
    const std::string said = "checking servers: cannot write the temporary file ";
    const auto told = std::count_if(r.lines.begin(), r.lines.end(),
                                    [&](const std::string& l) { return l.rfind(said, 0) == 0; });
    EXPECT_EQ(told, 1);
    const auto line = std::find_if(r.lines.begin(), r.lines.end(),
                                   [&](const std::string& l) { return l.rfind(said, 0) == 0; });
    ASSERT_NE(line, r.lines.end());
    EXPECT_NE(line->find("serverlist9.txt: " + FILE_error_text(ENOSPC)), std::string::npos) << *line;
    EXPECT_EQ(r.lines.back(), "problem: the installation was stopped during the server check");
    size_t asked = 0;
    for (const MirrorRequest& q : mirror->requests())
        asked += q.bytes.find("serverlist9.txt") != std::string::npos ? 1 : 0;
    EXPECT_GE(asked, 2u);
    EXPECT_LE(double(asked), r.wall_s + 1.0);   // once a second
    const std::string logged = "SERVERS: cannot write the temporary file ";
    const size_t first = r.log.find(logged);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(r.log.find(logged, first + 1), std::string::npos);
    EXPECT_FALSE(fs::exists(dest));
}

// No private temporary folder can be made (TMPDIR names a folder that does
// not exist): the run ends at once with the problem and the system's reason,
// asks no server, and writes nothing into the current folder in its stead.
TEST_F(HeadlessInstall, NoTemporaryFolderEndsTheRun)
{
    const std::string cwd = work.path() + "/cwd";
    const std::string missing = work.path() + "/no such folder";
    fs::create_directories(cwd);
    const install_run_result r = install_run_headless(
        work.path(),
        {"--pref:_proxy_host=127.0.0.1", "--pref:_proxy_port_int=" + std::to_string(mirror->port()), "--os=LIN",
         "--dest=" + dest},
        nullptr, {"sh", "-c", "cd \"$0\" && export TMPDIR=\"$1\" && shift && exec \"$@\"", cwd, missing});
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "problem: no temporary folder: cannot make a private folder in " + missing +
                                  "/: " + FILE_error_text(ENOENT));
    EXPECT_EQ(core_count(r.log, "FILE: no temporary folder: "), 1) << r.log;
    EXPECT_TRUE(install_list_tree(cwd).empty());
    EXPECT_TRUE(mirror->requests().empty());
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_FALSE(fs::exists(missing));
}

// No server answers: the proxy's port is closed, every connection is reset,
// or the list host answers and every mirror resets. The check asks again
// and again (each failure in the log as usual) until its stages have not
// moved on for two minutes of the clock (fifty times as fast here), then the
// run ends with exit 1 and a last line naming the host and the reason.
TEST_F(HeadlessInstall, NoServerReachableEndsTheRunWithTheReason)
{
    const std::string list_host = "www.quennard-research.example";
    const struct {
        const char* what;
        bool closed_port;
        std::vector<std::string> resetting;   // hosts whose every connection is reset
        std::vector<std::string> named;       // the hosts the last line may name
        const char* reason;                   // the download client's reason, "" for any
    } cases[] = {
        {"closed port", true, {}, {list_host}, "Connection refused"},
        {"every connection reset", false, {"*"}, {list_host}, ""},
        {"every mirror reset", false, {INSTALL_HOSTS[0], INSTALL_HOSTS[1], INSTALL_HOSTS[2]},
         {INSTALL_HOSTS[0], INSTALL_HOSTS[1], INSTALL_HOSTS[2]}, ""},
    };
    const std::regex last(R"(problem: the server check gave up after ([0-9]+) s: the last fetch from (\S+) failed: (.+))");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mirror->clear();
        for (const std::string& host : c.resetting)
            mirror->fault(host, "*", "reset");
        const uint16_t port = c.closed_port ? mirror_free_port() : mirror->port();
        const install_run_result r = install_run_headless(
            work.path(), {"--pref:_proxy_host=127.0.0.1", "--pref:_proxy_port_int=" + std::to_string(port),
                          "--os=LIN", "--dest=" + dest},
            nullptr, install_fast_clock(50));
        std::smatch m;
        expect_given_up(r, last, c.named, m);
        if (*c.reason && !m.empty()) {
            EXPECT_EQ(m[3].str(), c.reason);
        }
        EXPECT_GE(core_count(r.log, "HTTP Error for "), 10) << "each failure is logged";
    }
}

// A server whose reason phrase holds terminal sequences, BEL, NUL, DEL and
// a CR: the last line and the log show each escaped, so the terminal keeps
// its colours and title and the log stays text.
TEST_F(HeadlessInstall, ServerTextReachesTheLastLineAndTheLogEscaped)
{
    mirror->fault("*", "*", "badreason");
    const install_run_result r = run_linux({}, install_fast_clock(50));
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_FALSE(r.lines.empty());
    const std::string shown = "Evil \\x1b]0;owned\\x07 \\x1b[31mred\\x00nul\\x7fdel\\x0dcr";
    const std::regex last(R"(problem: the server check gave up after [0-9]+ s: the last fetch from )"
                          R"(www\.quennard-research\.example failed: status 503 (.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.lines.back(), m, last)) << r.lines.back();
    EXPECT_EQ(m[1].str(), shown);
    const std::string raw("\x1b\x07\0\x7f\r", 5);
    for (const std::string& line : r.lines)
        EXPECT_EQ(line.find_first_of(raw), std::string::npos) << line;
    EXPECT_EQ(r.log.find_first_of(raw), std::string::npos);
    EXPECT_GE(core_count(r.log, "   response   =" + shown + " (#503)\n"), 2);
    EXPECT_EQ(core_count(r.log, "HEADLESS: " + r.lines.back() + "\n"), 1);
}

// nginx handing out the compressed copy beside a file whatever the request
// asks (gzip_static always, as a server set to compress what it sends
// does): each such answer is that server's failed download, named by its
// coding, never read as the file. A compressed server list, or a directory
// file compressed on every mirror, gives the server check up with the
// coding on the last line; an archive compressed on every mirror is given
// up and named there, with the coding in the log.
TEST_F(HeadlessInstall, CompressedAnswersFailAsTheServersDownloadsByName)
{
    if (!NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    NginxServer nginx(root, "gzip_static always;");
    ASSERT_TRUE(nginx.ok()) << nginx.error_log();
    const auto want = wanted(INST_OS_LIN);
    const std::string victim = std::next(want.begin(), 2)->first;
    std::vector<std::string> directories, archives;
    for (const char* host : INSTALL_HOSTS) {
        directories.push_back(install_release_folder(root, host) + "directory.txt.zip");
        archives.push_back(install_release_folder(root, host) + "Volnair 9 Demo/" + victim + ".zip");
    }
    const std::string gave_up = "problem: the server check gave up after ";
    const std::string coding = "the content coding gzip is not read";
    const struct {
        const char* what;
        std::vector<std::string> compressed;   // files served through their .gz copies
        double speed;                          // of the tool's clock
        std::string starts, ends;              // the last line
    } cases[] = {
        {"server list", {root + "/www.quennard-research.example/serverlist9.txt"}, 50, gave_up,
         " s: the last fetch from www.quennard-research.example failed: " + coding},
        {"directory file", directories, 50, gave_up, ".volnair-test.example failed: " + coding},
        {"archive", archives, 10, "problem: a file could not be downloaded from any server: " + dest + victim + " (",
         " files installed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& file : c.compressed)
            ASSERT_EQ(mirror_run({"gzip", "-k", "-f", file}), 0) << file;
        std::vector<std::string> bounded = {"timeout", "-k", "10", "200"};
        for (const std::string& arg : install_fast_clock(c.speed))
            bounded.push_back(arg);
        const install_run_result r = install_run_headless(
            work.path(), {"--pref:_proxy_host=127.0.0.1", "--pref:_proxy_port_int=" + std::to_string(nginx.port()),
                          "--os=LIN", "--dest=" + dest},
            nullptr, bounded);
        EXPECT_EQ(r.exit_code, 1);
        ASSERT_FALSE(r.lines.empty());
        const std::string& last = r.lines.back();
        EXPECT_EQ(last.rfind(c.starts, 0), 0u) << last;
        EXPECT_TRUE(last.size() >= c.ends.size() && last.compare(last.size() - c.ends.size(), c.ends.size(), c.ends) == 0)
            << last;
        EXPECT_GE(core_count(r.log, ": " + coding + ".\nHTTP Error for "), 3) << "each failure is logged by name";
        EXPECT_FALSE(fs::exists(dest + victim));
        for (const std::string& file : c.compressed)
            fs::remove(file + ".gz");
        fs::remove_all(dest);
    }
}

// Each argument is one option, blanks and all: the destination and the
// release folder of "--server" (served here under a name with a blank) are
// taken whole, and the log echoes them whole. The clock runs fast, so that a
// release folder cut at its blank gives up within seconds.
TEST_F(HeadlessInstall, OptionsWithBlanksStayWhole)
{
    const std::string release = install_release_folder(root, INSTALL_HOSTS[0]);
    fs::copy(release, release + "../My Demo", fs::copy_options::recursive);
    const install_run_result r =
        run_linux({"--install_name=My Demo", "--server=" + std::string(INSTALL_HOSTS[0]) + "/mirror/"},
                  install_fast_clock(50));
    ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
    EXPECT_EQ(installed(), wanted(INST_OS_LIN));
    EXPECT_NE(r.log.find("\n     '--install_name'='My Demo'\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("\n     '--dest'='" + dest + "'\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("     'Demo"), std::string::npos) << r.log;
    size_t release_requests = 0;
    for (const MirrorRequest& q : mirror->requests()) {
        if (q.bytes.find("serverlist9.txt") != std::string::npos)
            continue;
        EXPECT_EQ(q.bytes.rfind(std::string("GET http://") + INSTALL_HOSTS[0] + "/mirror/My%20Demo/", 0), 0u)
            << q.bytes;
        ++release_requests;
    }
    EXPECT_GT(release_requests, wanted(INST_OS_LIN).size());
}

// A file of the check that a notice refuses ends the run, and the last line
// says why, naming the file and the host it came from, and gives the web
// page the notice has for a new installer: a whole zip whose directory file
// has a header of a newer version, a server list with one, a server list that
// announces a newer installer. With no window there is no one to show the
// page to: the opener (a recording stand-in here) is never started.
TEST_F(HeadlessInstall, RefusedFileOfTheCheckIsNamed)
{
    const std::string list = root + "/www.quennard-research.example/serverlist9.txt";
    const std::string zip = install_release_folder(root, INSTALL_HOSTS[0]) + "directory.txt.zip";
    const std::string good_list = install_read_file(list), good_zip = install_read_file(zip);
    const std::string opener = work.path() + "/record-open", opened = work.path() + "/opened.txt";
    install_write_file(opener, "#!/bin/sh\necho \"$1\" >> '" + opened + "'\n");
    fs::permissions(opener, fs::perms::owner_all);
    const std::string demo_page = "; a new installer is at http://www.quennard-research.example/demo.html";
    const struct {
        const char* what;
        std::function<void()> serve;
        std::string last;
    } cases[] = {
        {"directory file", [&] { ASSERT_TRUE(install_make_zip(zip, "directory.txt", "I\n901\nINSTALLER\n")); },
         std::string("problem: the directory file from ") + INSTALL_HOSTS[0] +
             " has a header this installer does not accept" + demo_page},
        {"server list", [&] { install_write_file(list, "I\n900\nSERVERS\n"); },
         "problem: the server list from www.quennard-research.example has a header this installer does not accept" +
             demo_page},
        {"newer installer",
         [&] { install_write_file(list, "I\n820\nSERVERS\nINS_VERSION 20604 2.07 https://new.example/\n"); },
         "problem: the server list from www.quennard-research.example announces a newer installer; a new installer "
         "is at https://new.example/"},
        {"newer installer, no web address",
         [&] { install_write_file(list, "I\n820\nSERVERS\nINS_VERSION 20604 2.07 file:///etc/passwd\n"); },
         "problem: the server list from www.quennard-research.example announces a newer installer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        install_write_file(list, good_list);
        install_write_file(zip, good_zip);
        c.serve();
        const install_run_result r = run_linux({}, {"env", "VOLNAIR_OPENER=" + opener});
        EXPECT_EQ(r.exit_code, 1);
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.back(), c.last);
        EXPECT_FALSE(fs::exists(dest));
        EXPECT_TRUE(install_list_tree(work.path() + "/tmp").empty());
    }
    install_write_file(list, good_list);
    install_write_file(zip, good_zip);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));   // room for a stray opener to write
    EXPECT_FALSE(fs::exists(opened)) << install_read_file(opened);
}

// The first mirror's directory fetch stalls twice, and the draw after each
// stall takes it again (rand always gives 0 here), while the two others
// would answer: two minutes (of a clock fifty times as fast) pass with
// servers untried, which does not give the check up, and the third fetch
// from that mirror, which answers, goes on to the install.
TEST_F(HeadlessInstall, CheckIsNotGivenUpWhileAServerIsUntried)
{
    const std::string directory = "/mirror/Volnair9Demo/directory.txt.zip";
    mirror->fault(INSTALL_HOSTS[0], directory, "stall_head", 2);
    const install_run_result r = run_linux({}, install_fast_clock(50, 0));
    ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
    EXPECT_EQ(installed(), wanted(INST_OS_LIN));
    for (size_t i = 0; i < std::size(INSTALL_HOSTS); ++i)
        EXPECT_EQ(requests_for(INSTALL_HOSTS[i], directory), i == 0 ? 3u : 0u) << INSTALL_HOSTS[i];
    EXPECT_EQ(core_count(r.log, "Timeout for "), 2) << r.log;
}

// Every mirror's directory fetch stalls, a minute each (of a clock a hundred
// times as fast): the check is given up at the first failure after two
// minutes once each mirror has failed, the last line naming one of them.
TEST_F(HeadlessInstall, StallingMirrorsAreGivenUpOnceEachHasFailed)
{
    const std::string directory = "/mirror/Volnair9Demo/directory.txt.zip";
    for (const char* host : INSTALL_HOSTS)
        mirror->fault(host, directory, "stall_head");
    const install_run_result r = run_linux({}, install_fast_clock(100));
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_FALSE(r.lines.empty());
    std::smatch m;
    const std::regex last(R"(problem: the server check gave up after ([0-9]+) s: the last fetch from (\S+) failed: .+)");
    ASSERT_TRUE(std::regex_match(r.lines.back(), m, last)) << r.lines.back();
    EXPECT_GE(std::stoi(m[1].str()), 120);
    EXPECT_NE(std::find(std::begin(INSTALL_HOSTS), std::end(INSTALL_HOSTS), m[2].str()), std::end(INSTALL_HOSTS));
    for (const char* host : INSTALL_HOSTS)
        EXPECT_GE(requests_for(host, directory), 1u) << host;
    EXPECT_FALSE(fs::exists(dest));
}

// Every mirror serves a directory file that cannot be unpacked, or a whole
// archive without it: each one is asked in turn (the program's alert after
// each has no reader here), and once the check has not moved on for two minutes (of a clock fifty times
// as fast) the run ends with exit 1 and a last line naming the host. A run
// that never ends is stopped after a bound far above that.
TEST_F(HeadlessInstall, DamagedDirectoryFileOnEveryMirrorEndsTheRun)
{
    const std::string directory = "/mirror/Volnair9Demo/directory.txt.zip";
    const std::string good = install_read_file(install_release_folder(root, INSTALL_HOSTS[0]) + "directory.txt.zip");
    const struct {
        const char* what;
        std::function<std::string(std::string)> damage;
    } cases[] = {
        {"cut short", [](std::string zip) { return zip.substr(0, zip.size() / 2); }},
        {"bytes changed midway", [](std::string zip) {
             for (size_t i = zip.size() / 3; i < zip.size() / 3 + 32; ++i)
                 zip[i] = char(~zip[i]);
             return zip;
         }},
        {"whole, without directory.txt", [this](std::string) {
             const std::string other = work.path() + "/other/";
             fs::remove_all(other);
             fs::create_directories(other);
             install_write_file(other + "readme.txt", "no catalogue here\n");
             EXPECT_EQ(mirror_run({"sh", "-c", "cd \"$1\" && zip -q other.zip readme.txt", "sh", other}), 0);
             return install_read_file(other + "other.zip");
         }},
    };
    std::vector<std::string> bounded = {"timeout", "-k", "10", "100"};
    for (const std::string& arg : install_fast_clock(50))
        bounded.push_back(arg);
    const std::regex last(R"(problem: the server check gave up after ([0-9]+) s: the directory file from (\S+) is damaged)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mirror->clear();
        for (const char* host : INSTALL_HOSTS)
            install_write_file(install_release_folder(root, host) + "directory.txt.zip", c.damage(good));
        const install_run_result r = run_linux({}, bounded);
        std::smatch m;
        expect_given_up(r, last, {std::begin(INSTALL_HOSTS), std::end(INSTALL_HOSTS)}, m);
        for (const char* host : INSTALL_HOSTS)
            EXPECT_GE(requests_for(host, directory), 1u) << host;
    }
    // Catalogues that unpack but that the reader cannot take: the same.
    for (const auto& [what, zip] : untakable_catalogues()) {
        SCOPED_TRACE(what);
        mirror->clear();
        for (const char* host : INSTALL_HOSTS)
            install_write_file(install_release_folder(root, host) + "directory.txt.zip", zip);
        const install_run_result r = run_linux({}, bounded);
        std::smatch m;
        expect_given_up(r, last, {std::begin(INSTALL_HOSTS), std::end(INSTALL_HOSTS)}, m);
        for (const char* host : INSTALL_HOSTS) {
            EXPECT_GE(requests_for(host, directory), 1u) << host;
            EXPECT_GE(core_count(r.log, "SERVERS: the directory file from " + std::string(host) + " is damaged: "), 1)
                << host;
        }
        EXPECT_EQ(r.log.find("I am reading the directory text file"), std::string::npos) << r.log;
        EXPECT_EQ(r.log.find("a directory file that does not exist"), std::string::npos) << r.log;
    }
}

// The first mirror asked serves a catalogue the reader cannot take, a second
// one a catalogue of another such kind, the third a good one: the check
// goes on to the good one and the install finishes, every file whole. The
// damaged catalogues are said in the log, their mirrors' archives still
// serve the install.
TEST_F(HeadlessInstall, DamagedDirectoryFileOfSomeMirrorsLeavesTheOthersToInstall)
{
    const std::string directory = "/mirror/Volnair9Demo/directory.txt.zip";
    const auto want = wanted(INST_OS_LIN);
    const auto untakable = untakable_catalogues();
    for (size_t k = 0; k < untakable.size(); ++k) {
        SCOPED_TRACE(untakable[k].first);
        mirror->clear();
        fs::remove_all(dest);
        install_write_file(install_release_folder(root, INSTALL_HOSTS[0]) + "directory.txt.zip", untakable[k].second);
        install_write_file(install_release_folder(root, INSTALL_HOSTS[1]) + "directory.txt.zip",
                           untakable[(k + 1) % untakable.size()].second);
        const install_run_result r = run_linux({}, {});
        ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
        EXPECT_EQ(installed_whole(want), want);
        EXPECT_EQ(r.lines.back().rfind("installed ", 0), 0u) << r.lines.back();
        // Each answer of a damaged mirror is said (a request sent again on a
        // new connection reaches the mirror twice for one answer).
        for (size_t i = 0; i < 2; ++i) {
            const int said = core_count(r.log, std::string("SERVERS: the directory file from ") + INSTALL_HOSTS[i] +
                                                   " is damaged: ");
            EXPECT_GE(said, i == 0 ? 1 : 0) << r.log;
            EXPECT_LE(said, int(requests_for(INSTALL_HOSTS[i], directory))) << INSTALL_HOSTS[i];
        }
        EXPECT_EQ(core_count(r.log, std::string("SERVERS: the directory file from ") + INSTALL_HOSTS[2]), 0) << r.log;
    }
}

// A server list that is well formed but leaves no server to ask (none
// listed, or every host one the client cannot use) is fetched again once a
// second, each time a failure of the list host, until two minutes (of a
// clock fifty times as fast) have passed: the run ends with exit 1 and a
// last line naming that host. A run that never ends is stopped after a
// bound far above that.
TEST_F(HeadlessInstall, ListWithoutUsableServersEndsTheRun)
{
    const std::string list_host = "www.quennard-research.example";
    const std::string list = root + "/" + list_host + "/serverlist9.txt";
    const std::string good_list = install_read_file(list);
    const struct {
        const char* what;
        const char* body;
    } cases[] = {
        {"no server record", "I\n820\nSERVERS\nFINAL Volnair9Demo\nENDOFLIST\n"},
        {"every host refused", "I\n820\nSERVERS\nFINAL Volnair9Demo\nSERVER mirror1.volnair-demo.example/\n"
                               "/mirror/\nx\nSERVER \n/mirror/\nx\nENDOFLIST\n"},
    };
    std::vector<std::string> bounded = {"timeout", "-k", "10", "100"};
    for (const std::string& arg : install_fast_clock(50))
        bounded.push_back(arg);
    const std::regex last(R"(problem: the server check gave up after ([0-9]+) s: the last fetch from (\S+) failed: )"
                          R"(the server list names no server that can be asked)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mirror->clear();
        install_write_file(list, c.body);
        const install_run_result r = run_linux({}, bounded);
        std::smatch m;
        // A busy machine's half second between two looks is 25 s of this clock.
        expect_given_up(r, last, {list_host}, m, 150);
        const size_t fetched = requests_for(list_host, "/serverlist9.txt");
        EXPECT_GE(fetched, 3u);
        EXPECT_LE(fetched, 130u);   // at most once a second of the clock
        for (const char* host : INSTALL_HOSTS)
            EXPECT_EQ(requests_for(host, "/"), 0u) << host;
    }
    install_write_file(list, good_list);
}

// "--help" and "-h" print this tool's own options, not the installer's text
// (its blank lines left out here: the reader stops at an empty line).
TEST_F(HeadlessInstall, HelpListsItsOwnOptions)
{
    const std::vector<std::string> without_blank_lines = {
        "sh", "-c", "out=$(\"$@\"); code=$?; printf '%s\\n' \"$out\" | grep .; exit $code", "sh"};
    for (const char* ask : {"--help", "-h"}) {
        const install_run_result r = install_run_headless(work.path(), {"--os=LIN", ask}, nullptr, without_blank_lines);
        EXPECT_EQ(r.exit_code, 0) << ask;
        ASSERT_FALSE(r.lines.empty()) << ask;
        EXPECT_EQ(r.lines.front(), "Usage: headless-install --dest=<new folder>/ [options...]") << ask;
        for (const char* option : {"--dest=<folder>/", "--os=<LIN, APL, IBM or ALL>",
                                   "--pref:_proxy_host=<host> --pref:_proxy_port_int=<port>", "--pref:_log_actions=1"})
            EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), option), r.lines.end()) << ask << ": " << option;
        // The proxy holds for the run alone: the tool writes no preferences.
        const auto proxy = std::find(r.lines.begin(), r.lines.end(),
                                     "--pref:_proxy_host=<host> --pref:_proxy_port_int=<port>");
        ASSERT_GE(std::distance(proxy, r.lines.end()), 3) << ask;
        EXPECT_EQ(proxy[1] + " " + proxy[2], "Fetches everything through an HTTP proxy, for this run only: this "
                                             "tool writes no preferences (volnair-installer saves them in its own).")
            << ask;
    }
    EXPECT_TRUE(mirror->requests().empty());
}

// A destination with "." and ".." in it, relative (to the current folder)
// or absolute, is the folder its text names: the install lands there, and
// nothing is made on the way the text takes.
TEST_F(HeadlessInstall, DestinationPathIsResolvedInItsText)
{
    const auto want = wanted(INST_OS_LIN);
    const std::string cwd = work.path() + "/cwd";
    fs::create_directories(cwd + "/x");
    const std::string proxy = "--pref:_proxy_port_int=" + std::to_string(mirror->port());
    const char* const cases[] = {
        "../parent/Volnair Demo/",
        "x/../../parent/./sub/../Volnair Demo",
        "./x/./y/../../../parent/Volnair Demo/.",
        "@/nothere/../parent/./Volnair Demo/",   // @: the test's folder
    };
    for (const char* given : cases) {
        SCOPED_TRACE(given);
        const std::string arg = given[0] == '@' ? work.path() + (given + 1) : given;
        fs::remove_all(dest);
        const install_run_result r = install_run_headless(
            work.path(), {"--pref:_proxy_host=127.0.0.1", proxy, "--os=LIN", "--dest=" + arg}, nullptr,
            {"sh", "-c", "cd \"$0\" && exec \"$@\"", cwd});
        ASSERT_EQ(r.exit_code, 0) << (r.lines.empty() ? "" : r.lines.back());
        EXPECT_EQ(installed(), want);
        for (const std::string& rel : install_list_tree(work.path() + "/parent"))
            EXPECT_EQ(rel.rfind("Volnair Demo/", 0), 0u) << rel;
        EXPECT_EQ(install_list_tree(cwd), std::vector<std::string>{"x/"});
        EXPECT_FALSE(fs::exists(work.path() + "/nothere"));
        EXPECT_NE(install_read_file(work.path() + "/data/Volnair/volnair_install.txt").find(dest), std::string::npos);
    }
}

// A new folder's name with a control character (which the registration
// list, one folder a line, cannot hold) is refused as the wizard refuses
// it: the usage error, nothing made, no server asked, nothing registered.
TEST_F(HeadlessInstall, NameWithAControlCharacterIsRefused)
{
    const std::string base = work.path() + "/parent/";
    for (const std::string name : {"new\nline", "tab\there", "cr\r", "bell\x07", "del\x7f", "csi\xc2\x9b" "2J",
                                   "nel\xc2\x85", "raw\x9b"}) {
        const install_run_result r = run("LIN", base + name + "/");
        EXPECT_EQ(r.exit_code, 2) << name;
        EXPECT_TRUE(r.lines.empty()) << name;
    }
    EXPECT_TRUE(mirror->requests().empty());
    EXPECT_TRUE(install_list_tree(base).empty());
    EXPECT_FALSE(fs::exists(work.path() + "/data/Volnair/volnair_install.txt"));
}

// Three runs started at once with the same new destination, each from a
// copy of its own (its own log): the one that made the folder installs into
// it and registers it; the others end with the usage error for a
// destination that exists, and register nothing.
TEST_F(HeadlessInstall, OfThreeRunsIntoOneNewFolderOneInstalls)
{
    const std::string three_at_once =
        "prog=$0\n"
        "for i in 1 2 3; do mkdir -p \"$prog.$i\" && cp \"$prog\" \"$prog.$i/\" || exit 9; done\n"
        "for i in 1 2 3; do (\"$prog.$i/headless-install\" \"$@\" >\"$prog.$i/out\" 2>&1; echo \"exit $?\") & done\n"
        "wait\n";
    const install_run_result r = run_linux({}, {"sh", "-c", three_at_once});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(std::multiset<std::string>(r.lines.begin(), r.lines.end()),
              (std::multiset<std::string>{"exit 0", "exit 2", "exit 2"}));
    int exists = 0;
    for (int i = 1; i <= 3; ++i)
        exists += core_count(install_read_file(work.path() + "/bin/headless-install." + std::to_string(i) + "/out"),
                             "headless-install: the destination exists already\n");
    EXPECT_EQ(exists, 2);
    EXPECT_EQ(installed(), wanted(INST_OS_LIN));
    EXPECT_EQ(core_count(install_read_file(work.path() + "/data/Volnair/volnair_install.txt"), dest), 1);
    EXPECT_TRUE(install_list_tree(work.path() + "/tmp").empty());
}

TEST_F(HeadlessInstall, UsageErrors)
{
    const std::string base = work.path() + "/parent/";
    fs::create_directories(base + "folder");
    install_write_file(base + "file", "x");
    fs::create_symlink(base + "nowhere", base + "dangling");
    const std::string proxy = "--pref:_proxy_port_int=" + std::to_string(mirror->port());
    const std::vector<std::vector<std::string>> cases = {
        {"--os=LIN"},                                   // no destination
        {"--os=LIN", "--dest="},
        {"--os=LIN", proxy, "--dest=" + base + "folder/"},
        {"--os=LIN", proxy, "--dest=" + base + "folder"},
        {"--os=LIN", proxy, "--dest=" + base + "file/"},
        {"--os=LIN", proxy, "--dest=" + base + "dangling/"},
        {"--os=LIN", proxy, "--dest=" + base + "x/../folder/."},     // exists, by its text
        {"--os=LIN", proxy, "--dest=" + base + "a/./b/../c/"},       // no folder "a" to hold it
        {"--os=LIN", proxy, "--dest=" + base + "file/x/"},
    };
    for (const auto& args : cases) {
        const install_run_result r = install_run_headless(work.path(), args);
        EXPECT_EQ(r.exit_code, 2) << args.back();
        EXPECT_TRUE(r.lines.empty()) << args.back();
    }
    EXPECT_TRUE(mirror->requests().empty());
    EXPECT_EQ(install_read_file(base + "file"), "x");
    EXPECT_EQ(install_list_tree(base), (std::vector<std::string>{"dangling", "file", "folder/"}));
}

}  // namespace

// Runs reached straight (no proxy) at named hosts that a name server of the
// tests' own resolves, with the mirror on the loopback addresses the case
// gives.
struct HeadlessLookup : ::testing::Test {
    MirrorTempDir work;
    std::string root, dest;
    std::unique_ptr<MirrorServer> mirror;
    std::unique_ptr<NameServer> names;
    const std::string list_host = "www.quennard-research.example";

    void SetUp() override
    {
        root = work.path() + "/release";
        dest = work.path() + "/parent/Volnair Demo/";
        fs::create_directories(work.path() + "/parent");
        fs::create_directories(work.path() + "/dns");
    }
    // A release of `hosts` ("" for INSTALL_HOSTS), served on `binds`.
    void serve(const std::vector<std::string>& binds, const std::string& hosts = "")
    {
        if (hosts.empty())
            ASSERT_TRUE(install_make_release(root, 12, 4));
        else
            ASSERT_EQ(mirror_run({std::string(VOL_BINARY_DIR) + "/make-release", root, "--files", "12", "--kb", "4",
                                  "--hosts", hosts, "--per-host"}),
                      0);
        mirror = std::make_unique<MirrorServer>(root, binds);
        ASSERT_TRUE(mirror->ok());
    }
    // The list host and every mirror named by `addrs` ("a,b").
    std::vector<std::string> every_host(const std::string& addrs)
    {
        std::vector<std::string> out = {list_host + "=" + addrs};
        for (const char* host : INSTALL_HOSTS)
            out.push_back(std::string(host) + "=" + addrs);
        return out;
    }
    void ask(const std::vector<std::string>& zone, const NameServerOptions& options = {})
    {
        names = std::make_unique<NameServer>(work.path() + "/dns", zone, options);
        ASSERT_TRUE(names->ok());
    }
    install_run_result run(const std::vector<std::string>& extra = {}, const std::vector<std::string>& clock = {})
    {
        std::vector<std::string> args = {"--pref:_proxy_port_int=" + std::to_string(mirror->port()), "--os=LIN",
                                         "--dest=" + dest};
        args.insert(args.begin(), extra.begin(), extra.end());
        std::vector<std::string> wrapper = names->wrapper();
        wrapper.insert(wrapper.end(), clock.begin(), clock.end());
        return install_run_headless(work.path(), args, nullptr, wrapper);
    }
    // Exit 0 and every file whole; `host` is the first mirror's folder.
    void expect_installed(const install_run_result& r, const std::string& host = INSTALL_HOSTS[0])
    {
        EXPECT_EQ(r.exit_code, 0) << (r.lines.empty() ? std::string() : r.lines.back()) << "\n" << r.log;
        const std::string named = work.path() + "/named";   // the release under the name the reader wants
        fs::remove_all(named);
        fs::create_directories(named);
        fs::create_directory_symlink(root + "/" + host, named + "/" + INSTALL_HOSTS[0]);
        EXPECT_EQ(install_tree_md5(dest), install_wanted_files(named, INST_OS_LIN));
    }
};

// Every address of a name is tried: a mirror that has only an IPv6 address,
// one whose IPv6 address refuses beside a working IPv4 one, one whose first
// IPv4 address refuses, and servers named by an IPv6 literal, bare or in
// brackets, each install every file.
TEST_F(HeadlessLookup, EveryAddressAndIPv6InstallEveryFile)
{
    struct Case {
        const char* what;
        std::vector<std::string> binds;   // where the mirror listens
        const char* addrs;                // what the names resolve to
        const char* hosts;                // the list's hosts: "" the usual names
    } cases[] = {
        {"IPv6 only", {"::1"}, "::1", ""},
        {"IPv6 refusing, IPv4 serving", {"127.0.0.1"}, "::1,127.0.0.1", ""},
        {"first IPv4 refusing", {"127.0.0.2"}, "127.0.0.1,127.0.0.2", ""},
        {"IPv6 literal", {"::1"}, "::1", "::1"},
        {"IPv6 literal in brackets", {"::1"}, "::1", "[::1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::remove_all(dest);
        serve(c.binds, c.hosts);
        if (std::string(c.hosts) == "::1")
            fs::rename(root + "/::1", root + "/[::1]");   // asked for as http://[::1]/...
        ask(every_host(c.addrs));
        const install_run_result r = run();
        expect_installed(r, *c.hosts ? "[::1]" : INSTALL_HOSTS[0]);
        if (*c.hosts) {
            EXPECT_EQ(names->questions("[::1]") + names->questions("::1"), 0);
        }
    }
}

// A name server that fails its first seconds: the failed lookups are
// logged with the system's reason and asked again, and the run installs.
// One that answers late slows the run by about one delay for the list host
// and one for every mirror together.
TEST_F(HeadlessLookup, SlowOrFailingNameServerIsWaitedOutAndAskedAgain)
{
    serve({"127.0.0.1"});
    ask(every_host("127.0.0.1"), NameServerOptions{0, false, 3.0});
    install_run_result r = run();
    expect_installed(r);
    EXPECT_NE(r.log.find("HTTP: the name " + list_host +
                         " could not be looked up: Temporary failure in name resolution.\n"),
              std::string::npos)
        << r.log;
    EXPECT_GE(names->questions(list_host), 4);   // asked again after each failure

    fs::remove_all(dest);
    const double delay = 2.0;
    ask(every_host("127.0.0.1"), NameServerOptions{delay, false, 0});
    r = run();
    expect_installed(r);
    // One after the other, the list host, the directory's mirror and two
    // more mirrors would take four delays.
    EXPECT_LT(r.wall_s, 3.5 * delay);
}

// A name that is never found: the check's two-minute give-up names the
// system's reason, and the proxy's name when it is the proxy's.
TEST_F(HeadlessLookup, NameNeverFoundIsNamedInTheLastLine)
{
    serve({"127.0.0.1"});
    ask({}, NameServerOptions{0, false, 1e6});
    const struct {
        std::vector<std::string> extra;
        std::string reason;
    } cases[] = {
        {{}, "We could not find the server over the network: Temporary failure in name resolution"},
        {{"--pref:_proxy_host=proxy.volnair-test.example"},
         "We could not find the proxy proxy.volnair-test.example over the network: "
         "Temporary failure in name resolution"},
    };
    const std::regex last(R"(problem: the server check gave up after ([0-9]+) s: the last fetch from (\S+) failed: (.+))");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const install_run_result r = run(c.extra, install_fast_clock(20));
        EXPECT_EQ(r.exit_code, 1);
        ASSERT_FALSE(r.lines.empty());
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r.lines.back(), m, last)) << r.lines.back();
        EXPECT_EQ(m[2].str(), list_host);
        EXPECT_EQ(m[3].str(), c.reason);
    }
}
