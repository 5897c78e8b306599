// The program's shut-down.
#include "installer/app/app_quit.h"

#include "core/hl_log.h"
#include "core/hl_quit.h"
#include "core/thread_pool.h"
#include "files/file_path.h"
#include "files/pref.h"
#include "graphics/ogl_window.h"
#include "ui/file_dialog.h"
#include "ui/key_map.h"

// Shuts the program down in a fixed order, with `full` adding the steps that save settings and
// stop the worker threads.
void APP_quit(int full)
{
    DLG_folder_close();
    if (full == 1 && HL_quit_writes_settings()) {
        PREF_settings.PREF_io(PREF_installer_file, PREF_write);   // a failed write keeps the old file
        KEY_reset_bindings(1);
    }
    if (full == 1)
        THREAD_shutdown();
    OGL_check_display_size(0);
    OGL_destroy_windows();
    OGL_unregister_window_class();
    FILE_os_dir_remove_temp();
    // Last, so the steps above can still write to the log.
    HL_log_close();
}
