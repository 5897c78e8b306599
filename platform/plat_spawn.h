// Helper programs, spawned with an argument list (never through a shell).
// A helper gets this process's environment and descriptors 0-2, no other
// descriptor, whoever opened it. A bound helper (the choosers) reads
// /dev/null, writes into a pipe of ours and ends with this process however
// it ends: a death signal of the thread that started it (the main thread)
// and the crash handler end it. It runs to its end (PLAT_run_and_read,
// which waits) or beside the frame as a PLAT_child that the caller polls
// without waiting. A free helper (an opener, an installed program) is
// neither waited for nor ended. State: the bound helpers running, for the
// crash handler. Main thread only, except PLAT_child_end_all.
#pragma once

#include <string>
#include <vector>

// The full path of `name` found on PATH as an executable file, or "".
std::string PLAT_find_on_path(const std::string& name);

// Starts `argv` as a free helper (argv[0] the program, looked up on PATH
// when it holds no "/"); `own_group` puts it in a process group of its own,
// out of reach of the terminal's signals to this process. Returns 0 with
// `*pid` set (when not null), or an errno value (nothing started).
int PLAT_spawn_free(const std::vector<std::string>& argv, bool own_group, int* pid);

// Runs `argv` as a bound helper, waits for it and gives its standard output
// and exit status (-1 when it ended by a signal). Returns 0 when it ran,
// else an errno value (nothing is left running).
int PLAT_run_and_read(const std::vector<std::string>& argv, std::string& out, int& status);

// A bound helper running beside the frame, in a process group of its own.
// The owner of what it holds: move-only, and ended as PLAT_child_kill ends
// it when destroyed or assigned over while it runs.
struct PLAT_child {
    int pid = -1;      // -1: none running (never started, ended or killed)
    int out_fd = -1;   // the read end of its standard output, non-blocking; -1 once closed
    std::string out;   // what it printed so far
    int status = -1;   // its exit status once it ended; -1 while it runs or when a signal ended it

    PLAT_child() = default;
    PLAT_child(PLAT_child&& other) noexcept;
    PLAT_child& operator=(PLAT_child&& other) noexcept;
    PLAT_child(const PLAT_child&) = delete;
    PLAT_child& operator=(const PLAT_child&) = delete;
    ~PLAT_child();
};

// Starts `argv` as PLAT_run_and_read does, without waiting, ending first
// what `child` held. Returns 0, or an errno value with `child` left as none.
int PLAT_child_start(const std::vector<std::string>& argv, PLAT_child& child);

// Reads what the child printed so far without waiting (a bounded amount a
// call); true once it runs no more: it ended and was reaped (now, with `out`
// whole and `status` set, or before), or it is none. False while it runs.
bool PLAT_child_poll(PLAT_child& child);

// Ends a running child at once: its process group killed, the child reaped,
// the pipe closed. `out` keeps what was read; `status` is -1. Does nothing
// for a child that is none.
void PLAT_child_kill(PLAT_child& child);

// Kills every bound helper still running, with its process group where it
// has one of its own, and reaps none. Async-signal-safe: the crash handler
// calls it.
void PLAT_child_end_all();
