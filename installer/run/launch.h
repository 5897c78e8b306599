// The launch of the installed simulator from Finish: the one program the
// target system names in the install folder (INST_os_program_path), started
// directly, never through a shell or the desktop's opener, so that nothing
// runs but the file the installation wrote and checked against its
// signature. No state; main thread only.
#pragma once

#include <string>

// The program the launch starts: INST_install_path with the program name of
// INST_target_os.
std::string INST_launch_path();

// Starts INST_launch_path with no arguments (FILE_start_program). When it
// started, runs the full shut-down and ends the process with exit code 1;
// otherwise returns the errno value (ENOENT for a missing program or no
// absolute install folder, EACCES for one that is not executable) and
// nothing else happens, so the caller may try again in a later frame.
int INST_launch();
