// Framework start-up and the framework's globals.
#include "core/hl_init.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/crash_log.h"
#include "core/hl_alert.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_progress.h"
#include "core/hl_vars.h"
#include "core/hl_utils.h"
#include "core/thread_pool.h"
#include "platform/plat_signals.h"
#include "platform/plat_system.h"

// The higher layers' start-up steps and display (see HL_startup_hooks).
static HL_startup_hooks hl_startup_steps;
static HL_display_hooks hl_display;

std::string HL_root_folder;
int HL_gui_ready = 0;
int HL_quit_flag = 0;
float HL_global_alpha = 1.0f;

float HL_random_table[100000];
float HL_sin_table[361];
float HL_cos_table[361];

// 16 MiB of pixels plus room to align the start to 16 bytes.
static unsigned char HL_scratch_array[16 * 1024 * 1024 + 16];
unsigned char* HL_scratch_pixels = nullptr;
int HL_scratch_width = 0;
int HL_scratch_height = 0;

const char* const HL_log_file_name = "Volnair Installer Log.txt";

void HL_startup_set_hooks(const HL_startup_hooks& hooks)
{
    hl_startup_steps = hooks;
}

void HL_display_set_hooks(const HL_display_hooks& hooks)
{
    hl_display = hooks;
}

static void hl_startup_interface();

void HL_check_display_size(int starting)
{
    const HL_display_hooks& d = hl_display;
    int w = 1024, h = 768, bits = 0, refresh = 0;   // an unread mode lets the window stand
    if (d.get_display_mode)
        d.get_display_mode(&w, &h, &bits, &refresh);
    if (starting) {
        if ((w < 1024 || h < 768) && d.want_fullscreen)
            d.want_fullscreen(1024, 768, bits, refresh);
        if (d.fullscreen && d.fullscreen() && d.set_fullscreen)
            d.set_fullscreen(2);
    } else if (d.set_fullscreen) {
        d.set_fullscreen(0);
    }
    if (d.get_display_mode)
        d.get_display_mode(nullptr, nullptr, &bits, nullptr);
    if (d.set_display_bits)
        d.set_display_bits(bits);
}

// Start-up steps 13 to 16: the display size, the main window (the program
// cannot run without it), the window count, the view, the capabilities and
// the GL state defaults.
static void hl_open_window()
{
    const HL_startup_hooks& s = hl_startup_steps;
    HL_check_display_size(1);
    if (s.create_window && s.create_window() == 0)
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
    HL_run_step(s.set_window_count);
    HL_run_step(s.init_view_metrics);
    HL_run_step(s.init_extensions);
    HL_run_step(s.init_state_defaults);
}

// Start-up steps 5 and 6: the (then emptied) root folder and the log in
// the program's folder.
static void hl_open_log()
{
    std::string folder;
    HL_app_path(folder, 0);
    HL_root_folder.clear();   // the program's folder, at once emptied
    const std::string path = folder + HL_log_file_name;
    if (HL_log_open(path) == 0)
        CRASH_set_log_path(path);   // the crash filter notes crashes there
}

void HL_startup(int argc, char** argv)
{
    CRASH_install_filter();
    if (hl_startup_steps.set_granularity)
        hl_startup_steps.set_granularity(PLAT_map_granularity());
    hl_open_log();
    HL_watch_close_signals();
    HL_log_banner();
    HL_log_system_report();
    CMD_parse_command_line(argc > 0 && argv[0] != nullptr ? argv[0] : "");
    THREAD_init();
    const HL_startup_hooks& s = hl_startup_steps;
    HL_run_step(s.screen_defaults);
    HL_run_step(s.choose_language);
    hl_open_window();
    const uintptr_t a = reinterpret_cast<uintptr_t>(HL_scratch_array);
    HL_scratch_pixels = HL_scratch_array + ((16 - a % 16) % 16);
    HL_run_step(s.start_textures);
    // After the main window, extension detection and the texture manager.
    THREAD_start_workers();
    HL_init_tables();   // also seeds the generator that later random choices draw from
    hl_startup_interface();
}

// Start-up steps 23 to 35: the built-in images and the interface colours,
// the pop-up state (from which the progress screen draws), the language
// check, the services without effect here, and the translation.
static void hl_startup_interface()
{
    const HL_startup_hooks& s = hl_startup_steps;
    HL_run_step(s.load_images);
    HL_run_step(s.start_gui);
    HL_run_step(s.init_view_metrics);
    HL_gui_ready = 1;
    HL_run_step(s.language_check);
    HL_draw_progress("Will init plugins.", nullptr);
    DREF_start_registry();
    CMD_activate_remote_commands();
    HL_init_plugins();
    CMD_apply_dref_options();
    HL_run_step(s.reset_key_bindings);
    HL_apply_language();
    HL_draw_progress("Starting application.", nullptr);
    HL_run_step(s.close_images);
}

void HL_watch_close_signals()
{
    if (const int err = PLAT_watch_close_signals(&HL_quit_flag))
        HL_log << "CORE: close signals are not watched (error " << err << ")\n";
}

void HL_init_plugins() {}

void HL_init_tables()
{
    // The table wants values from 0 to 32767; the C library's range is wider.
    std::srand(1);
    for (int i = 0; i < 100000; ++i)
        HL_random_table[i] = static_cast<float>((std::rand() % 32768) / 32767.0 * 0.9999);
    // The absolute reading: the program's own clock starts at 0 here, which
    // would give every start the same seed.
    const double t = static_cast<double>(PLAT_monotonic_microseconds());
    const unsigned seed = static_cast<unsigned>(static_cast<uint64_t>(t) & 0xFFFFFFFFu);
    std::srand(seed);
    for (unsigned i = 0; i < seed % 1000; ++i)
        std::rand();
    for (int d = 0; d <= 360; ++d) {
        const float angle = static_cast<float>(d) * 0.0174532942f;
        HL_sin_table[d] = std::sin(angle);
        HL_cos_table[d] = std::cos(angle);
    }
}
