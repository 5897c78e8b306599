// Install folder creation: before the first transfer, creates the install
// folder and the folders above it, the folder of every file marked for
// download (parents first, each once) and the standard user folders.
// Failures of the first two kinds stop the pass; user folders are best
// effort. Folders made before a failure stay. Records whether the install
// folder itself was made by this run, so that only such a folder is ever
// deleted as a partial installation. Main thread.
#pragma once

#include <string>

// INST_install_path as the last INST_plan_make_folders made it; "" when that
// folder existed already, could not be made, or was not asked for yet. Who
// deletes the folder clears it.
extern std::string INST_install_folder_made;

// 0 when the install folder chain and every download folder exist afterwards,
// else the FILE_error of the first of them that could not be created (after
// its alert). Failed user folders are alerted and do not count.
int INST_plan_make_folders();

// Shows the folder-failure alert for one folder path and its FILE_error code.
void INST_plan_alert_folder_failure(const std::string& folder, int code);
