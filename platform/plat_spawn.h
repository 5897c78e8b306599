// Helper programs: spawned with an argument list (never through a shell),
// standard output read through a pipe, standard input from /dev/null. Either
// run to their end (PLAT_run_and_read, which waits) or run beside the frame
// as a PLAT_child that the caller polls without waiting and may kill. The
// caller owns each PLAT_child; main thread only.
#pragma once

#include <string>
#include <vector>

// The full path of `name` found on PATH as an executable file, or "".
std::string PLAT_find_on_path(const std::string& name);

// Runs `argv` (argv[0] the program, looked up on PATH), waits for it and
// gives its standard output and exit status (-1 when it ended by a signal).
// Returns 0 when it ran, else an errno value (nothing is left running).
int PLAT_run_and_read(const std::vector<std::string>& argv, std::string& out, int& status);

// A helper program running beside the frame, in a process group of its own.
struct PLAT_child {
    int pid = -1;      // -1: none running (never started, ended or killed)
    int out_fd = -1;   // the read end of its standard output, non-blocking; -1 once closed
    std::string out;   // what it printed so far
    int status = -1;   // its exit status once it ended; -1 while it runs or when a signal ended it
};

// Starts `argv` as PLAT_run_and_read does, without waiting. Returns 0, or an
// errno value with `child` left as none running.
int PLAT_child_start(const std::vector<std::string>& argv, PLAT_child& child);

// Reads what the child printed so far without waiting (a bounded amount a
// call); true once it runs no more: it ended and was reaped (now, with `out`
// whole and `status` set, or before), or it is none. False while it runs.
bool PLAT_child_poll(PLAT_child& child);

// Ends a running child at once: its process group killed, the child reaped,
// the pipe closed. `out` keeps what was read; `status` is -1. Does nothing
// for a child that is none.
void PLAT_child_kill(PLAT_child& child);
