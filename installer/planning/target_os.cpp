/*
 * Joins folder and program name without adding a separator between them.
 */
#include "installer/planning/target_os.h"

std::string INST_os_program_path(int target, const std::string& install_folder)
{
    const char* const program = target == INST_OS_IBM ? "Volnair.exe" : "Volnair";
    return install_folder + program;
}
