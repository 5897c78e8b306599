// Program entry of the installer: framework start-up with the command line,
// then (until the later start-up steps exist) a clean end with exit code 0.
#include <string>

#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_quit.h"
#include "files/file_path.h"
#include "installer/servers/dvd_search.h"

int main(int argc, char** argv)
{
    // Started from the product DVD: a copy in the temporary folder runs instead.
    INST_dvd_find(0);
    if (!INST_dvd_root.empty()) {
        std::string program, temp;
        FILE_os_dir(os_dir_this_app_file, program);
        FILE_os_dir(os_dir_temp, temp);
        INST_dvd_relaunch(program, temp);
    }

    std::string text = CMD_join_arguments(argc, argv);
    char* args[1] = {text.data()};
    HL_startup(1, args);
    HL_quit(1);
    return 0;
}
