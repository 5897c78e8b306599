// Helpers of the core runtime's tests: a private temporary folder, the
// application log redirected into it, and running code in a child process.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The folder temporary files of tests go under: $TMPDIR, else /tmp; no
// final "/".
std::string core_temp_base();

// A fresh folder under core_temp_base(), ending in "/", removed with
// everything in it when the object goes.
struct core_temp_dir {
    core_temp_dir();
    ~core_temp_dir();
    std::string path;
};

// Makes a fresh temporary folder the current folder for the object's life,
// for code that writes into the current folder (the memory log, the stack
// crawl of fatal alerts), so nothing stays behind in the build folder.
struct core_in_temp_folder {
    core_in_temp_folder();
    ~core_in_temp_folder();
    core_temp_dir dir;
    std::string old;
};

// The whole content of a file; empty when it cannot be read.
std::string core_read_file(const std::string& path);

// How many times `needle` occurs in `text`.
int core_count(const std::string& text, const std::string& needle);

// Opens HL_log on a file of its own folder for the object's life.
struct core_log_capture {
    core_log_capture();
    ~core_log_capture();
    std::string text();           // flushes the log, then reads the file
    core_temp_dir dir;
    std::string file;
};

// Sets environment variables (name, value) for the object's life; each
// is put back as it was (or unset) when the object goes.
struct core_env_scope {
    explicit core_env_scope(const std::vector<std::pair<std::string, std::string>>& values);
    ~core_env_scope();
    struct saved_var {
        std::string name, value;
        bool was_set;
    };
    std::vector<saved_var> saved;
};

// How a child process ended.
struct core_child_end {
    bool exited = false;          // ended by exit with `code`
    int code = -1;
    bool signaled = false;        // ended by signal `signal`
    int signal = 0;
};

// Runs `body` in a forked child whose current folder is `folder`; the child
// exits 0 when `body` returns. Waits for it.
core_child_end core_run_child(const std::string& folder, const std::function<void()>& body);
