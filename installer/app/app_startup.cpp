// The program's start-up.
#include "installer/app/app_startup.h"

#include "core/crash_log.h"
#include "core/hl_alert.h"
#include "core/hl_event.h"
#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_progress.h"
#include "core/hl_quit.h"
#include "core/hl_utils.h"
#include "core/hl_vars.h"
#include "core/thread_pool.h"
#include "files/file_path.h"
#include "files/http.h"
#include "files/lang.h"
#include "files/vmap.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_extensions.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_view.h"
#include "graphics/ogl_window.h"
#include "graphics/ogl_worker.h"
#include "graphics/tex_startup.h"
#include "installer/app/app_frame.h"
#include "installer/app/app_quit.h"
#include "installer/inst_startup.h"
#include "installer/planning/plan_decide.h"
#include "platform/plat_system.h"
#include "platform/plat_window.h"
#include "ui/key_map.h"
#include "ui/popup_changed.h"
#include "ui/ui_startup.h"

// The pop-up's answers are handed to the planning as they come.
static_assert(int(POPUP_changed_proceed) == INST_ASK_PROCEED && int(POPUP_changed_keep) == INST_ASK_KEEP &&
              int(POPUP_changed_cancel) == INST_ASK_CANCEL &&
              int(POPUP_changed_proceed_folder) == INST_ASK_PROCEED_FOLDER &&
              int(POPUP_changed_keep_folder) == INST_ASK_KEEP_FOLDER);

static void app_apply_language()
{
    if (LANG_current == LANG_english)
        LANG_reset();
    else
        LANG_load(LANG_current);
}

void APP_connect_layers()
{
    HL_set_frame(APP_frame);
    HL_set_quit(APP_quit);
    OGL_install_thread_hooks();

    HL_alert_hooks alert;
    alert.apply_language = app_apply_language;
    UI_fill_alert_hooks(alert);
    HL_alert_set_hooks(alert);
    UI_set_own_hooks();

    HL_utils_hooks utils;
    utils.native_to_path = FILE_native_to_path;
    HL_utils_set_hooks(utils);

    INST_ask_modified_file_hook = POPUP_ask_changed_file;

    HTTP_hooks http;
    http.now = FRAME_now;
    HTTP_set_hooks(http);
}

void APP_start_services(int argc, char** argv)
{
    CRASH_install_filter();
    VMAP_set_granularity(PLAT_map_granularity());
    HL_open_log();
    HL_watch_close_signals();
    HL_log_banner();
    HL_log_system_report();
    CMD_parse_arguments(argc, argv);
    THREAD_init();
}

// The main window and its context: the program cannot run without them.
static void app_open_window()
{
    OGL_check_display_size(1);
    if (OGL_create_window(0) == 0) {
        HL_alert_set_cause(PLAT_video_error());
        ZAZIZU_alert(0,
                     "I could not set up the graphics for Volnair! I hope your monitor is at "
                     "1024x768 or higher! It must be!",
                     "You do not meet the system requirements or you do not have OpenGL drivers "
                     "or you entered a bad resolution in Volnair!",
                     "You need at least 256 meg of RAM, 16 meg of VRAM, and OpenGl drivers for "
                     "your 3-D accelerator card!",
                     "If you reset the resolution, you can try launching Volnair again, since I "
                     "am resetting Volnair to default resolution now.",
                     t_quit, "hl_init", 805);
    }
    OGL_set_window_count(1 + OGL_window_set.second_monitor);
    OGL_init_view_metrics(0);
    OGL_init_extensions();
    OGL_init_state_defaults();
}

// The built-in images and the interface colours, the pop-up state (from
// which the progress screen draws), the language check, the services
// without effect here, and the translation.
static void app_start_interface()
{
    TEX_startup_images();
    UI_startup_gui();
    OGL_init_view_metrics(0);
    HL_gui_ready = 1;
    UI_language_check();
    HL_draw_progress("Will init plugins.", nullptr);
    DREF_start_registry();
    CMD_activate_remote_commands();
    HL_init_plugins();
    CMD_apply_dref_options();
    KEY_reset_bindings(0);
    HL_apply_language();
    HL_draw_progress("Starting application.", nullptr);
    TEX_startup_close();
}

void APP_startup()
{
    OGL_screen_defaults();
    UI_choose_language();
    app_open_window();
    HL_init_scratch();
    TEX_startup_manager();
    THREAD_start_workers();   // after the main window, the capabilities and the texture manager
    HL_init_tables();         // also seeds the generator that later random choices draw from
    app_start_interface();
    TEX_load_elements_image();   // the wizard's word images in the chosen language
    INST_startup();
}
