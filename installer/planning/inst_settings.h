// Installer settings that planning and transfers read and never write: the
// install folder, the target operating system, the action-logging preference
// and the private temporary folder. Start-up, the preferences and the wizard
// set them; they stay unchanged while a scan, a decision or transfers run.
#pragma once

#include <string>

extern std::string INST_install_path; // install folder, ends in "/" when Install starts
extern int INST_target_os;            // an INST_os (target_os.h), INST_OS_DEFAULT at start
extern int INST_log_actions;          // non-zero: file actions go to the log
extern std::string INST_temp_folder;  // private temporary folder, ends in "/"
