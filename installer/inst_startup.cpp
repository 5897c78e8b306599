// The installer's start-up steps after the framework's.
#include "installer/inst_startup.h"

#include "core/hl_alert.h"
#include "core/hl_event.h"
#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_quit.h"
#include "core/hl_utils.h"
#include "files/file_path.h"
#include "files/http.h"
#include "files/lang.h"
#include "files/pref.h"
#include "files/vmap.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_extensions.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_view.h"
#include "graphics/ogl_window.h"
#include "graphics/tex_obj.h"
#include "graphics/tex_startup.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_totals.h"
#include "installer/servers/registry.h"
#include "installer/servers/server_check.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_expand.h"
#include "installer/transfers/xfer_loop.h"
#include "ui/key_map.h"
#include "ui/progress_screen.h"
#include "ui/ui_hooks.h"

// Writes "Volnair Installer.prf"; a failed write keeps the old file.
static void inst_save_preferences()
{
    PREF_settings.PREF_io(PREF_installer_file, PREF_write);
}

static void inst_apply_language()
{
    if (LANG_current == LANG_english)
        LANG_reset();
    else
        LANG_load(LANG_current);
}

// The window, its display and its frame: graphics and the toolkit under the
// framework's start-up, quit and main loop. Until the wizard exists the
// frame draws the window fill.
static void inst_window_hooks(HL_startup_hooks& startup, HL_quit_hooks& quit)
{
    startup.screen_defaults = OGL_screen_defaults;
    startup.create_window = [] { return OGL_create_window(0); };
    startup.set_window_count = [] { OGL_set_window_count(1 + OGL_window_set.second_monitor); };
    startup.init_view_metrics = [] { OGL_init_view_metrics(0); };
    startup.init_extensions = OGL_init_extensions;
    startup.init_state_defaults = OGL_init_state_defaults;
    startup.start_textures = TEX_startup_manager;
    startup.load_images = TEX_startup_images;
    startup.choose_language = UI_choose_language;
    startup.start_gui = UI_startup_gui;
    startup.language_check = UI_language_check;
    startup.reset_key_bindings = [] { KEY_reset_bindings(0); };
    startup.close_images = TEX_startup_close;
    PROGRESS_install();
    quit.destroy_windows = OGL_destroy_windows;
    quit.unregister_class = OGL_unregister_window_class;

    HL_display_hooks display;
    display.get_display_mode = OGL_get_display_mode;
    display.want_fullscreen = OGL_want_fullscreen;
    display.fullscreen = [] { return OGL_screen.fullscreen; };
    display.set_fullscreen = OGL_set_fullscreen;
    display.set_display_bits = [](int bits) { OGL_screen.display_bits = bits; };
    HL_display_set_hooks(display);

    HL_frame_hooks frame;
    frame.mouse_point = OGL_mouse_point;
    frame.now = FRAME_now;
    frame.phase_mark = FRAME_phase_mark;
    frame.frame_clock = FRAME_update;
    frame.wizard_frame = OGL_fill_window;
    frame.delete_released_textures = TEX_delete_queued;
    frame.swap_buffers = OGL_swap_buffers;
    UI_fill_frame_hooks(frame);
    HL_frame_set_hooks(frame);
}

void INST_set_hooks()
{
    HL_startup_hooks startup;
    startup.set_granularity = VMAP_set_granularity;
    HL_quit_hooks quit;
    quit.save_preferences = inst_save_preferences;
    quit.remove_temp_folder = FILE_os_dir_remove_temp;
    UI_fill_quit_hooks(quit);
    inst_window_hooks(startup, quit);
    HL_startup_set_hooks(startup);
    HL_quit_set_hooks(quit);

    HL_alert_hooks alert;
    alert.apply_language = inst_apply_language;
    UI_fill_alert_hooks(alert);
    HL_alert_set_hooks(alert);

    FRAME_hooks clock;
    UI_fill_clock_hooks(clock);
    FRAME_set_hooks(clock);
    UI_set_own_hooks();

    HL_utils_hooks utils;
    utils.native_to_path = FILE_native_to_path;
    HL_utils_set_hooks(utils);

    HTTP_hooks http;
    http.now = FRAME_now;
    HTTP_set_hooks(http);
}

// One line per operating-system folder, as the support staff read them.
static void inst_log_os_dirs()
{
    static const struct {
        const char* label;
        unsigned char kind;
        const char* end;
    } rows[] = {
        {"os_dir_this_app\t\t=", os_dir_this_app, "\n"},
        {"os_dir_desktop\t\t=", os_dir_desktop, "\n"},
        {"os_dir_default_apps\t=", os_dir_default_apps, "\n"},
        {"os_dir_temp\t\t\t=", os_dir_temp, "\n"},
        {"os_dir_prefs\t\t\t=", os_dir_prefs, "\n\n"},
    };
    std::string folder;
    for (const auto& r : rows) {
        FILE_os_dir(r.kind, folder);   // first: a folder may log lines of its own
        HL_log << r.label << folder << r.end;
    }
    HL_log.flush();
}

// The installer's state before the first screen.
static void inst_reset_state()
{
    FILE_os_dir(os_dir_temp, INST_temp_folder);
    INST_release_folder = "Not Yet Scanned";
    INST_install_problem = 0;
    INST_xfer_given_up.clear();
    INST_server_check_reset();
    INST_action_code = INST_ACTION_NOT_NEEDED;
    INST_totals.kb_to_download = 0;
    INST_totals.kb_to_install = 0;
    INST_target_os = INST_OS_DEFAULT;
}

// Ties the installer's globals to their preference keys (the proxy keys are
// the download client's own) and reads the file ("--pref:" options win), so
// that the write at quit keeps what was there.
static void inst_read_preferences()
{
    PREF_link_int(PREF_installer_file, "_log_actions", &INST_log_actions);
    PREF_link_int(PREF_installer_file, "_get_beta", &INST_beta_wanted);
    PREF_settings.PREF_io(PREF_installer_file, PREF_read);
}

void INST_startup()
{
    inst_log_os_dirs();
    inst_reset_state();
    if (CMD_has_option("--os"))
        INST_target_os = INST_target_os_of(CMD_option_value("--os"));
    inst_read_preferences();
    INST_reg_read();
}

INST_os INST_target_os_of(const std::string& value)
{
    static const struct {
        const char* name;
        INST_os os;
    } names[] = {{"ALL", INST_OS_ALL}, {"APL", INST_OS_APL}, {"IBM", INST_OS_IBM}, {"LIN", INST_OS_LIN}};
    for (const auto& n : names)
        if (value == n.name)
            return n.os;
    return INST_OS_DEFAULT;
}
