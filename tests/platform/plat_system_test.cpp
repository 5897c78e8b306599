// System facts: the processor list read from /proc/cpuinfo-shaped text;
// the private temporary folder and the removal of those of ended runs.
#include "platform/plat_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/core_runtime.h"

namespace fs = std::filesystem;

namespace {

// The number of wide characters the C library reads from the UTF-8 text
// "\u00dc", or -1 when it takes it as no character.
int utf8_letters()
{
    std::mbstate_t state{};
    wchar_t wc = 0;
    const size_t n = std::mbrtowc(&wc, "\xc3\x9c", 2, &state);
    return n == 2 && wc == L'\u00dc' ? 1 : -1;
}

// The program runs in the C locale; the scope reads UTF-8 on its own thread
// for its life, and then the C locale holds again.
TEST(PlatSystem, Utf8TextScope)
{
    EXPECT_EQ(utf8_letters(), -1);
    {
        PLAT_utf8_text_scope scope;
        EXPECT_EQ(utf8_letters(), 1);
        {
            PLAT_utf8_text_scope inner;
            EXPECT_EQ(utf8_letters(), 1);
        }
        EXPECT_EQ(utf8_letters(), 1);
    }
    EXPECT_EQ(utf8_letters(), -1);
}

TEST(PlatSystem, ParseCpuinfo)
{
    const std::string text =
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Test CPU @ 2.40GHz  \n"
        "cpu MHz\t\t: 2399.998\n\n"
        "processor\t: 1\nmodel name\t: Test CPU @ 2.40GHz\n\n"
        "processor\t: 2\ncpu MHz\t\t: fast\n\n";
    std::vector<PLAT_system_facts::cpu> cpus;
    PLAT_parse_cpuinfo(text, cpus);
    ASSERT_EQ(cpus.size(), 3u);
    EXPECT_EQ(cpus[0].name, "Test CPU @ 2.40GHz");
    EXPECT_EQ(cpus[0].mhz, 2399);
    EXPECT_EQ(cpus[1].name, "Test CPU @ 2.40GHz");
    EXPECT_EQ(cpus[1].mhz, -1);
    EXPECT_EQ(cpus[2].name, "");
    EXPECT_EQ(cpus[2].mhz, -1);

    PLAT_parse_cpuinfo("model name : orphan line\n", cpus);
    EXPECT_TRUE(cpus.empty());
}

TEST(PlatSystem, FactsOfThisMachine)
{
    PLAT_system_facts f;
    PLAT_read_system_facts(f);
    EXPECT_EQ(f.kernel_name, "Linux");
    EXPECT_FALSE(f.kernel_release.empty());
    EXPECT_GT(f.total_memory, 0u);
    EXPECT_GE(f.cpus.size(), 1u);
}

TEST(PlatSystem, ErrnoTexts)
{
    std::string t;
    EXPECT_TRUE(PLAT_errno_text(2, t));
    EXPECT_FALSE(t.empty());
    EXPECT_FALSE(PLAT_errno_text(0, t));
    EXPECT_FALSE(PLAT_errno_text(-5, t));
    EXPECT_FALSE(PLAT_errno_text(100000, t));
}

// A child process that holds the lock of `lock_file` until it is dropped.
struct lock_holder {
    explicit lock_holder(const std::string& lock_file)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            const int fd = open(lock_file.c_str(), O_RDONLY | O_CLOEXEC);
            const char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1)
                _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char ok = 'n';
        locked = pid > 0 && read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~lock_holder()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
    bool locked = false;
};

// The private temporary folder made under a parent of the test's own
// (TMPDIR), beside what earlier runs and others left there.
struct PlatTempSweep : ::testing::Test {
    void SetUp() override
    {
        PLAT_remove_private_temp_folder();   // another test's, made under the program's TMPDIR
        const char* old = std::getenv("TMPDIR");
        had_tmpdir = old != nullptr;
        saved_tmpdir = old ? old : "";
        parent = dir.path + "parent/";
        fs::create_directories(parent);
        setenv("TMPDIR", parent.c_str(), 1);
    }
    void TearDown() override
    {
        PLAT_remove_private_temp_folder();
        PLAT_fake_executable_path(nullptr);
        if (had_tmpdir)
            setenv("TMPDIR", saved_tmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // Makes `name` below the parent a folder holding a file, and a link to
    // `outside`; with `lock`, the lock file too.
    void make_run_folder(const std::string& name, bool lock)
    {
        fs::create_directories(parent + name + "/sub");
        std::ofstream(parent + name + "/sub/1.zip") << "archive";
        fs::create_directory_symlink(outside, parent + name + "/sub/out");
        if (lock)
            std::ofstream(parent + name + "/.lock");
    }
    void age(const std::string& path, int hours)
    {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(hours));
    }
    core_temp_dir dir;
    std::string parent;
    std::string outside = dir.path + "outside";
    bool had_tmpdir = false;
    std::string saved_tmpdir;
};

// Each entry beside the new folder: what it is, and whether it stays.
TEST_F(PlatTempSweep, RemovesTheFoldersOfEndedRunsOnly)
{
    fs::create_directories(outside);
    std::ofstream(outside + "/.lock");
    std::ofstream(outside + "/keep.txt") << "keep";
    age(outside, 48);
    const std::string program_folder = "volnair-Prog01";
    enum kind { is_live, is_ended, is_fresh, is_old, is_link_out, is_file, is_lock_link, is_program, is_other_user };
    struct row {
        const char* name;
        kind what;
        bool stays;
    };
    std::vector<row> rows = {
        {"volnair-Live01", is_live, true},        // its run holds the lock
        {"volnair-Ended1", is_ended, false},      // lock file free
        {"volnair-Fresh1", is_fresh, true},       // no lock file, just made
        {"volnair-Old001", is_old, false},        // no lock file, two days old
        {"volnair-Link01", is_link_out, true},    // a link to a folder outside
        {"volnair-File01", is_file, true},        // a plain file of that name
        {"volnair-LkLnk1", is_lock_link, true},   // its lock file is a link
        {"volnair-Prog01", is_program, true},     // holds the running program
        {"volnair-toolong", is_ended, true},      // not a name mkdtemp makes
        {"volnair-Ab-cd1", is_ended, true},
        {"other-Ended1", is_ended, true},         // another prefix
    };
    if (geteuid() == 0)
        rows.push_back({"volnair-User01", is_other_user, true});
    std::vector<std::unique_ptr<lock_holder>> holders;
    for (const row& r : rows) {
        const std::string path = parent + r.name;
        if (r.what == is_link_out) {
            fs::create_directory_symlink(outside, path);
            continue;
        }
        if (r.what == is_file) {
            std::ofstream(path) << "x";
            continue;
        }
        make_run_folder(r.name, r.what != is_fresh && r.what != is_old && r.what != is_lock_link);
        if (r.what == is_lock_link)
            fs::create_symlink(outside + "/.lock", path + "/.lock");
        if (r.what == is_other_user) {
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        if (r.what == is_live) {
            holders.push_back(std::make_unique<lock_holder>(path + "/.lock"));
            ASSERT_TRUE(holders.back()->locked);
        }
        age(path, r.what == is_fresh ? 0 : 48);
    }
    const std::string program = parent + program_folder + "/volnair-installer";
    std::ofstream(program) << "program";
    age(parent + program_folder, 48);
    PLAT_fake_executable_path(program.c_str());

    std::string own;
    ASSERT_EQ(PLAT_private_temp_folder(own), 0);
    std::vector<std::string> swept, want_swept;
    PLAT_take_swept_temp_folders(swept);
    for (const row& r : rows) {
        const bool there = fs::symlink_status(parent + r.name).type() != fs::file_type::not_found;
        EXPECT_EQ(there, r.stays) << r.name;
        if (!r.stays)
            want_swept.push_back(parent + r.name + "/");
    }
    std::sort(swept.begin(), swept.end());
    std::sort(want_swept.begin(), want_swept.end());
    EXPECT_EQ(swept, want_swept);
    EXPECT_TRUE(fs::exists(outside + "/keep.txt")) << "a link inside a removed folder was followed";
    EXPECT_TRUE(fs::exists(outside + "/.lock"));
    EXPECT_TRUE(fs::is_symlink(parent + "volnair-Link01"));

    PLAT_take_swept_temp_folders(swept);
    EXPECT_TRUE(swept.empty()) << "handed over once";
}

// The new folder's lock is held by this run until the folder is removed,
// so a sweep by another run leaves it; the next run removes nothing more.
TEST_F(PlatTempSweep, OwnFolderIsLockedForTheRunsLife)
{
    std::string own;
    ASSERT_EQ(PLAT_private_temp_folder(own), 0);
    ASSERT_EQ(own.rfind(parent + "volnair-", 0), 0u) << own;
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(own + ".lock-new"));
    const int fd = open((own + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);

    PLAT_remove_private_temp_folder();
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock is dropped with the folder";
    close(fd);
}

} // namespace
