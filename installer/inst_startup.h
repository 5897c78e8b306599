// The installer's own start-up, the last steps of the program's start-up
// (and of tools that run the installer without a window): the system
// folders written to the log, the installer state reset, the target system
// of "--os", the preferences read into the installer's globals, and the
// registration list of installed copies. Main thread, once.
#pragma once

#include "installer/planning/target_os.h"

#include <string>

// All the steps above, in that order.
void INST_startup();

// The target system that the "--os" value names ("ALL", "APL", "IBM" or
// "LIN", compared whole and case-sensitively); any other value gives
// INST_OS_DEFAULT.
INST_os INST_target_os_of(const std::string& value);
