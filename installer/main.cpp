// Program entry of the installer: the lower layers' hooks, the relaunch from
// the product DVD, the framework start-up with the command line (which opens
// the window), the installer's own start-up, the main loop until the quit
// flag is set, then the full shut-down.
#include <string>

#include "core/hl_event.h"
#include "core/hl_init.h"
#include "core/hl_options.h"
#include "core/hl_quit.h"
#include "files/file_path.h"
#include "graphics/tex_startup.h"
#include "installer/inst_startup.h"
#include "installer/servers/dvd_search.h"

// Started from the product DVD: a copy in the temporary folder runs instead
// and this process ends; a failed copy or start leaves it running from the disc.
static void inst_relaunch_from_dvd()
{
    INST_dvd_find(0);
    if (INST_dvd_root.empty())
        return;
    std::string program, temp;
    FILE_os_dir(os_dir_this_app_file, program);
    FILE_os_dir(os_dir_temp, temp);
    INST_dvd_relaunch(program, temp);
}

int main(int argc, char** argv)
{
    INST_set_hooks();
    inst_relaunch_from_dvd();
    std::string text = CMD_join_arguments(argc, argv);
    char* args[1] = {text.data()};
    HL_startup(1, args);
    TEX_load_elements_image();   // the wizard's word images in the chosen language
    INST_startup();
    while (!HL_quit_flag)
        HL_run_frame();
    HL_quit(1);
    return 0;
}
