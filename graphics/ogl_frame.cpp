// Frames that change nothing are neither drawn nor presented.
#include "graphics/ogl_frame.h"

#include <string>

#include "core/hl_vars.h"
#include "graphics/ogl_record.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_window.h"
#include "graphics/tex_bind.h"
#include "platform/plat_input.h"
#include "platform/plat_system.h"
#include "platform/plat_window.h"

uint64_t OGL_frame_hash = 0;

static DREF_var_owned frame_kill("perf/kill_frame_skip", 0, 0);   // non-zero: every frame is presented

static struct {
    bool on = false;          // the skip runs
    bool direct = false;      // part of this frame ran directly: it is presented
    bool presented = false;   // a frame was presented since the start: last_hash holds
    uint64_t last_hash = 0;   // the hash of the last presented frame
    uint64_t events = 0;      // the window's event count at the last frame end
    OGL_frame_counts counts;
} ogl_frame;

static bool ogl_frame_allowed()
{
    std::string env;
    return frame_kill.own.i == 0 && !(PLAT_getenv("VOLNAIR_FRAME_SKIP", env) && env == "0");
}

void OGL_frame_skip_start()
{
    if (ogl_frame.on || !ogl_frame_allowed())
        return;
    ogl_frame.on = true;
    ogl_frame.presented = false;
    ogl_frame.events = PLAT_event_count();
    OGL_frame_begin();
    ogl_frame.direct = true;   // what this frame drew before the start ran directly
}

void OGL_frame_skip_stop()
{
    OGL_frame_flush();
    ogl_frame.on = false;
}

bool OGL_frame_skipping()
{
    return ogl_frame.on;
}

// Ends the record: run when asked, unless the window is gone (Mesa's software
// renderer has crashed rasterising a replay into a destroyed window's buffer).
static void ogl_record_end(bool run)
{
    OGL_recording = false;
    if (run && !PLAT_window_gone(OGL_window_set.swap_window))
        OGL_record_run();
    else
        OGL_record_clear();
}

void OGL_frame_flush()
{
    if (!OGL_recording)
        return;
    ogl_record_end(true);
    ogl_frame.direct = true;
}

bool OGL_frame_end()
{
    if (!ogl_frame.on) {
        ++ogl_frame.counts.presented;
        return true;
    }
    const uint64_t events = PLAT_event_count();
    const bool changed = ogl_frame.direct || !ogl_frame.presented || events != ogl_frame.events ||
                         OGL_frame_hash != ogl_frame.last_hash;
    ogl_frame.events = events;
    if (OGL_recording)
        ogl_record_end(changed);
    if (!changed) {
        // GL holds the state of the last record run, not of the one dropped.
        OGL_state_cache.known = false;
        OGL_state_cache.color_known = false;
        TEX_reset_bind_cache();
        ++ogl_frame.counts.dropped;
        return false;
    }
    ogl_frame.last_hash = OGL_frame_hash;
    ogl_frame.presented = true;
    ++ogl_frame.counts.presented;
    return true;
}

void OGL_frame_begin()
{
    OGL_frame_hash = 0x243F6A8885A308D3ull;
    ogl_frame.direct = false;
    if (!ogl_frame.on)
        return;
    OGL_record_clear();
    OGL_recording = true;
}

OGL_frame_counts OGL_frame_counted()
{
    return ogl_frame.counts;
}
