// Program entry of the installer: the lower layers' up-calls connected, the
// relaunch from the product DVD, the start-up (which opens the window), the
// main loop until the quit flag is set, then the full shut-down.
#include <string>

#include "core/hl_init.h"
#include "files/file_path.h"
#include "graphics/ogl_frame.h"
#include "installer/app/app_frame.h"
#include "installer/app/app_quit.h"
#include "installer/app/app_startup.h"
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
    APP_connect_layers();
    inst_relaunch_from_dvd();
    APP_start_services(argc, argv);
    APP_startup();
    OGL_frame_skip_start();   // from here on a frame that changes nothing is not drawn
    while (!HL_quit_flag)
        APP_frame();
    OGL_frame_skip_stop();
    APP_quit(1);
    return 0;
}
