// Install folder creation: before the first transfer, creates the install
// folder and the folders above it, the folder of every file marked for
// download (parents first, each once) and the standard user folders.
// Failures of the first two kinds stop the pass; user folders are best
// effort. Keeps no state; folders made before a failure stay. Main thread.
#pragma once

#include <string>

// 0 when the install folder chain and every download folder exist afterwards,
// else the FILE_error of the first of them that could not be created (after
// its alert). Failed user folders are alerted and do not count.
int INST_plan_make_folders();

// Shows the folder-failure alert for one folder path and its FILE_error code.
void INST_plan_alert_folder_failure(const std::string& folder, int code);
