// Opening documents and web pages with the desktop's opener ("xdg-open"),
// spawned with an argument list so that no shell ever reads the target.
// Keeps the ids of openers not yet reaped; each call reaps those that ended.
#pragma once

#include <string>

// Spawns the opener with `target` as its one argument and does not wait for
// it. Returns 0 when it was started, else an errno value.
int PLAT_shell_open(const std::string& target);
