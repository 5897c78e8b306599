// Monitors and display modes over the platform's display list.
#include "graphics/ogl_monitor.h"

#include "core/hl_log.h"
#include "platform/plat_display.h"
#include "platform/plat_window.h"

// Passes monitor queries and mode switches on to the platform's display layer and turns its
// answers into 1 or 0. The video system has its own start call, which may be repeated; the one
// flag kept here holds its failure message to a single log entry. No mode index is kept between
// calls: each search walks the platform's list from the start.
static struct {
    bool failure_logged = false;   // the video system's failure is in the log
} ogl_monitor;

int OGL_video_start()
{
    if (PLAT_video_start())
        return 1;
    if (!ogl_monitor.failure_logged) {
        ogl_monitor.failure_logged = true;
        HL_log << "OGL: " << PLAT_video_error() << "\n";
        HL_log.flush();
    }
    return 0;
}

int OGL_get_monitor_mode(int monitor, int* left, int* top, int* width, int* height,
                         int* bits, int* refresh)
{
    int l = 0, t = 0;
    PLAT_display_mode m;
    // Read into locals first, so a failed read cannot leave the caller's outputs half written.
    if (!PLAT_display_current(monitor, &l, &t, m))
        return 0;
    if (left)
        *left = l;
    if (top)
        *top = t;
    if (width)
        *width = m.width;
    if (height)
        *height = m.height;
    if (bits)
        *bits = m.bits;
    if (refresh)
        *refresh = m.refresh;
    return 1;
}

int OGL_get_monitor_usable(int monitor, int* left, int* top, int* width, int* height)
{
    return PLAT_display_usable(monitor, left, top, width, height) ? 1 : 0;
}

int OGL_set_monitor_mode(int monitor, int width, int height, int bits, int refresh)
{
    PLAT_display_mode m;
    for (int i = 0; PLAT_display_mode_at(monitor, i, m); ++i)
        if (m.width == width && m.height == height && m.bits == bits && m.refresh == refresh &&
            PLAT_display_set_mode(monitor, i))
            return 1;
    return 0;
}

void OGL_restore_monitor_mode(int monitor)
{
    PLAT_display_restore(monitor);
}
