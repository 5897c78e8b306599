// The LD_PRELOAD setting for a program a test runs with a preload library
// of tests/support/preload. In a sanitizer build whose runtime is a shared
// library, that runtime must stand first in the program's library list (the
// preload library itself depends on it, and would otherwise come first), so
// it is named first here.
#pragma once

#include <string>

// "LD_PRELOAD=" and the list that loads `library` into the program.
std::string preload_env(const std::string& library);
