// The Finish screen and the launch of the installed program. Finish tells
// how the installation went: after a success the install folder and one
// option, "Fly Volnair 9 Now", which moves to the launch; after a failed
// expansion the problem alone. Its right-hand button quits; there is no
// way back. The launch starts the target system's program in the install
// folder and, once it runs, ends this process after the full shut-down
// with exit code 1; while it cannot start it, it stays the current screen
// with an empty page and tries again every frame (QUIT then quits at once).
// No state of its own; reads INST_install_problem and INST_install_path.
// Main thread only.
#pragma once

#include <string>

#include "installer/wizard/wiz_frame.h"

// Starts `program` without a shell and, once it runs, ends the process
// after the full shut-down with exit code 1; returns only when the program
// could not be started, with the error code. Tests put their own here.
extern int (*INST_finish_launch)(const std::string& program);

// Ignores `first_entry`; always returns 0.
int INST_screen_finish(int first_entry, INST_screen_record* record);

// The launch pseudo-screen: hands INST_os_program_path of the target and
// the install folder to INST_finish_launch. Writes nothing into the
// record; returns 0 when the launch failed.
int INST_screen_fly_now(int first_entry, INST_screen_record* record);
