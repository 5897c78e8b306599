#include "installer/planning/inst_settings.h"

#include "installer/planning/target_os.h"

// Defaults before start-up, the preferences and the wizard set them.
std::string INST_install_path;
int INST_target_os = INST_OS_DEFAULT;
int INST_log_actions = 0;
std::string INST_temp_folder;
