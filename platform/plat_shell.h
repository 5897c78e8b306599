// Opening documents and web pages with the desktop's opener, spawned with an
// argument list so that no shell ever reads the target. The opener is
// "xdg-open", or the program VOLNAIR_OPENER names (a name looked up on PATH
// or a path; tests point it at a script that records its arguments).
// Keeps the ids of openers not yet reaped; each call reaps those that ended.
#pragma once

#include <string>

// The opener program: VOLNAIR_OPENER when set and not empty, else "xdg-open".
std::string PLAT_opener();

// Spawns the opener with `target` as its one argument and does not wait for
// it. Returns 0 when it was started, else an errno value.
int PLAT_shell_open(const std::string& target);
