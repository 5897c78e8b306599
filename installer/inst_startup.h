// The installer's own start-up, run once on the main thread right after the
// framework's (HL_startup): the system folders written to the log, the
// installer state reset, the target system of "--os", the preferences read
// into the installer's globals, and the registration list of installed
// copies. The window, the wizard's textures and the main loop come after it.
// Also the one place where the program fills the hook tables of the lower
// layers (INST_set_hooks).
#pragma once

#include "installer/planning/target_os.h"

#include <string>

// Fills every lower layer's hook table with what the program provides:
// start-up, quit, alerts, the program's path form and the download client's
// clock. Called first thing by the program, by tools that run its steps and
// by tests; later calls set the same again.
void INST_set_hooks();

// All the steps above, in that order.
void INST_startup();

// The target system that the "--os" value names ("ALL", "APL", "IBM" or
// "LIN", compared whole and case-sensitively); any other value gives
// INST_OS_DEFAULT.
INST_os INST_target_os_of(const std::string& value);
