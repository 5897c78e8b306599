#include "installer/planning/inst_settings.h"

// Defaults before start-up, the preferences and the wizard set them.
std::string INST_install_path;
int INST_target_os = 2;
int INST_log_actions = 0;
std::string INST_temp_folder;
