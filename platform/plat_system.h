// System facts and folders for the framework: the running program's path,
// environment values, folder tests and creation, the private temporary
// folder, the monotonic clock, system error texts and the facts of the
// start-up system report. Paths are UTF-8. Holds the temporary folder's
// name and lock (made once per run), the folders of ended runs removed
// with it, and a test's fake program path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The running program's absolute path; false when it cannot be read.
bool PLAT_executable_path(std::string& out);

// Tests only: makes PLAT_executable_path answer `path` (null: the truth).
void PLAT_fake_executable_path(const char* path);

// The environment value of `name`; false when unset or empty.
bool PLAT_getenv(const char* name, std::string& out);

// The user's home folder (no final "/" added): $HOME when it is an absolute
// path, else the home that the password database gives this user when that
// folder exists. False when neither gives one.
bool PLAT_home_folder(std::string& out);

// Tests only: makes the password database answer `home` for this user
// ("": no entry; null: the truth).
void PLAT_fake_password_home(const char* home);

// True when `path` names an existing folder (symbolic links followed).
bool PLAT_folder_exists(const std::string& path);

// Creates `path` and its missing parents with `mode`. Returns 0 when it
// exists as a folder afterwards, else the errno value (ENOTDIR: something
// else stands there).
int PLAT_make_folders(const std::string& path, unsigned mode);

// The folder in which the private temporary folder is made, ending in "/":
// $TMPDIR when it is an absolute path, else "/tmp/".
std::string PLAT_temp_parent();

// This run's private temporary folder (mode 0700, made once in
// PLAT_temp_parent() as "volnair-" and six letters or digits), ending in
// "/". Returns 0, or the errno value when it cannot be made (`out` is then
// left alone). The run holds a lock on its ".lock" file for its
// whole life. Making it removes, without following links, the folders of
// that form beside it that are this user's and whose runs have ended: the
// lock is free, or there is no lock file and the folder has not changed
// for a day. The folder holding the running program stays.
int PLAT_private_temp_folder(std::string& out);

// Hands over the folders (each ending in "/") that making the private
// temporary folder removed, and forgets them.
void PLAT_take_swept_temp_folders(std::vector<std::string>& out);

// Removes the private temporary folder and its contents (never following
// symbolic links) when it was made, then drops its lock; forgets it.
void PLAT_remove_private_temp_folder();

// The granularity at which files can be mapped (the page size), in bytes.
int PLAT_map_granularity();

// Monotonic time in microseconds since the system started (not counting
// suspended time); the readings of two runs differ.
uint64_t PLAT_monotonic_microseconds();

// The C library's description of errno value `code`; false when it has
// none (negative, zero or unknown codes).
bool PLAT_errno_text(int code, std::string& out);

// For its life, the calling thread's C library takes multibyte text as
// UTF-8 (its character-type locale), whatever the process's locale, so that
// a library converting names "to the current locale" gives UTF-8 in the
// program's C locale too. Without a UTF-8 locale nothing changes.
struct PLAT_utf8_text_scope {
    PLAT_utf8_text_scope();
    ~PLAT_utf8_text_scope();
    PLAT_utf8_text_scope(const PLAT_utf8_text_scope&) = delete;
    PLAT_utf8_text_scope& operator=(const PLAT_utf8_text_scope&) = delete;
    void* mine = nullptr;   // the UTF-8 locale while in use
    void* old = nullptr;    // the thread's locale before
};

// Facts for the start-up system report.
struct PLAT_system_facts {
    std::string kernel_name;    // e.g. "Linux"
    std::string kernel_release; // e.g. "6.1.0-13-amd64"
    std::string kernel_version; // the build text of the kernel
    std::string machine;        // e.g. "x86_64"
    uint64_t total_memory = 0;  // physical memory in bytes, 0 when unknown
    struct cpu {
        std::string name;       // model name, empty when unknown
        int mhz = -1;           // speed in MHz, -1 when unknown
    };
    std::vector<cpu> cpus;      // one per processor
};
void PLAT_read_system_facts(PLAT_system_facts& out);

// Parses /proc/cpuinfo-shaped text into one record per "processor" block.
void PLAT_parse_cpuinfo(const std::string& text, std::vector<PLAT_system_facts::cpu>& out);
