// The framework's globals and its own start-up steps.
#include "core/hl_init.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/crash_log.h"
#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "platform/plat_signals.h"
#include "platform/plat_system.h"

// Defines the framework's global state and the steps that fill it, next to the arithmetic that
// places a window on a monitor. The placing functions work on their arguments alone and touch no
// global. HL_open_log has to come before HL_watch_close_signals, whose failure line is lost while
// the log is closed. HL_init_scratch aims a pointer into a static array, and HL_init_tables fills
// the tables and leaves the C library's generator seeded from the clock.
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

bool HL_display_too_small(int width, int height)
{
    return width < HL_min_display_width || height < HL_min_display_height;
}

HL_window_fit HL_fit_window(int width, int height, int monitor_w, int monitor_h, int usable_w, int usable_h,
                            const HL_frame_extents& frame)
{
    HL_window_fit fit;
    fit.layout_width = width;
    fit.layout_height = height;
    // 1920 x 1080 asked for on a 1366 x 768 monitor gives a 1024 x 768 layout; on an 800 x 600
    // monitor the requested layout stays and the window is cut below.
    if ((width > monitor_w || height > monitor_h) && !HL_display_too_small(monitor_w, monitor_h)) {
        fit.layout_width = HL_min_display_width;
        fit.layout_height = HL_min_display_height;
        fit.enlarged = true;
    }
    if (usable_w <= 0 || usable_h <= 0) {
        usable_w = monitor_w;
        usable_h = monitor_h;
    }
    const int frame_w = frame.left + frame.right, frame_h = frame.top + frame.bottom;
    // Compares the height before the frame is taken off, so a title bar may itself cause a cut:
    // layout 768, usable 780 and a 30 pixel frame leave a window 750 high.
    fit.caption = usable_h > fit.layout_height && usable_w > frame_w && usable_h - frame_h > 0;
    if (fit.caption) {
        usable_w -= frame_w;
        usable_h -= frame_h;
    }
    // The fallback to the layout's size matters when the monitor's size is not positive either;
    // otherwise the usable part is above 0 here.
    fit.width = usable_w > 0 ? std::min(usable_w, fit.layout_width) : fit.layout_width;
    fit.height = usable_h > 0 ? std::min(usable_h, fit.layout_height) : fit.layout_height;
    fit.cut = fit.width < fit.layout_width || fit.height < fit.layout_height;
    return fit;
}

bool operator==(const HL_rect& a, const HL_rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool HL_rect_inside(const HL_rect& r, const HL_rect& bounds)
{
    return r.x >= bounds.x && r.y >= bounds.y && r.x + r.width <= bounds.x + bounds.width &&
           r.y + r.height <= bounds.y + bounds.height;
}

// One axis of HL_move_into: the span from `at`, `size` long, within the
// bounds' span from `low`, `room` long.
static void hl_move_span(int& at, int& size, int low, int room)
{
    // The size shrinks first: std::clamp needs its upper bound, low + room - size, not to lie
    // below low. A span of 400 at 1800 in a room of 1920 moves to 1520.
    size = std::min(size, room);
    at = std::clamp(at, low, low + room - size);
}

HL_rect HL_move_into(const HL_rect& outer, const HL_rect& bounds)
{
    HL_rect r = outer;
    hl_move_span(r.x, r.width, bounds.x, bounds.width);
    hl_move_span(r.y, r.height, bounds.y, bounds.height);
    return r;
}

// One axis of HL_cut_to.
static void hl_cut_span(int& at, int& size, int low, int room)
{
    // The end is taken before `at` moves, else the span would shift instead of being cut: -50 with
    // size 200 in 0 to 100 becomes 0 with size 100.
    const int end = std::min(at + size, low + room);
    at = std::max(at, low);
    size = std::max(end - at, 0);
}

HL_rect HL_cut_to(const HL_rect& outer, const HL_rect& bounds)
{
    HL_rect r = outer;
    hl_cut_span(r.x, r.width, bounds.x, bounds.width);
    hl_cut_span(r.y, r.height, bounds.y, bounds.height);
    return r;
}

void HL_open_log()
{
    std::string folder;
    HL_app_path(folder, 0);
    HL_root_folder.clear();   // the program's folder, at once emptied
    const std::string path = folder + HL_log_file_name;
    if (HL_log_open(path) == 0)
        CRASH_set_log_path(path);   // the crash filter notes crashes there
}

void HL_init_scratch()
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(HL_scratch_array);
    // The outer remainder keeps an aligned array at offset 0 instead of 16; a remainder of 5 gives
    // offset 11.
    HL_scratch_pixels = HL_scratch_array + ((16 - a % 16) % 16);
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
    // The largest entry is 0.9999, so an entry times n, cut to a whole number, stays a valid index
    // below n for small n.
    for (int i = 0; i < 100000; ++i)
        HL_random_table[i] = static_cast<float>((std::rand() % 32768) / 32767.0 * 0.9999);
    // The absolute reading: the program's own clock starts at 0 here, which
    // would give every start the same seed.
    const double t = static_cast<double>(PLAT_monotonic_microseconds());
    // Keeps the low 32 bits of the microsecond count, which wrap after about 71 minutes.
    const unsigned seed = static_cast<unsigned>(static_cast<uint64_t>(t) & 0xFFFFFFFFu);
    std::srand(seed);
    for (unsigned i = 0; i < seed % 1000; ++i)
        std::rand();
    // Both ends are filled, so whole degrees from 0 to 360 index the tables without wrapping.
    for (int d = 0; d <= 360; ++d) {
        const float angle = static_cast<float>(d) * 0.0174532942f;
        HL_sin_table[d] = std::sin(angle);
        HL_cos_table[d] = std::cos(angle);
    }
}
