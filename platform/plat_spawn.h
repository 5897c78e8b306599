// Running a helper program to its end and reading what it prints: spawned
// with an argument list (never through a shell), standard output captured,
// standard input from /dev/null. No state; main thread only (it waits).
#pragma once

#include <string>
#include <vector>

// The full path of `name` found on PATH as an executable file, or "".
std::string PLAT_find_on_path(const std::string& name);

// Runs `argv` (argv[0] the program, looked up on PATH), waits for it and
// gives its standard output and exit status (-1 when it ended by a signal).
// Returns 0 when it ran, else an errno value (nothing is left running).
int PLAT_run_and_read(const std::vector<std::string>& argv, std::string& out, int& status);
