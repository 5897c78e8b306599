// What a sanitizer build needs of the programs tests run. In a build whose
// sanitizer runtime is a shared library, that runtime must stand first in a
// program's library list when a test preloads a library of
// tests/support/preload (the library itself depends on the runtime, and
// would otherwise come first). Under AddressSanitizer the GL driver stays
// loaded to the end: the X display's close unloads it, and the blocks its
// own globals hold would then be reported as leaks, with call stacks into a
// library no longer there to be named in a suppression.
#pragma once

#include <string>

// "LD_PRELOAD=" and the list for a program a test runs: the GL driver where
// the build needs it, then `library` (none when empty), with the sanitizer's
// runtime in front of them; "" when there is nothing to preload, so the
// programs the program starts (the installed simulator) get no runtime of
// a sanitizer that they were not built with.
std::string preload_env(const std::string& library = "");

// In a test program of an AddressSanitizer build: loads the GL driver for
// good. Elsewhere nothing.
void preload_keep_gl_driver();
