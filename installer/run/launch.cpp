// The launch of the installed simulator (see launch.h).
#include "installer/run/launch.h"

#include <cerrno>

#include "files/file_ops.h"
#include "files/file_path.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/target_os.h"

std::string INST_launch_path()
{
    return INST_os_program_path(INST_target_os, INST_install_path);
}

int INST_launch()
{
    // Without an install folder the path would be taken below the program's
    // own folder: no installed program is there.
    if (!FILE_is_absolute(INST_install_path))
        return ENOENT;
    return FILE_run_and_exit(INST_launch_path(), "", 1);
}
