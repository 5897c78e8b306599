// Frames that change nothing are neither drawn nor presented.
#include "graphics/ogl_frame.h"

#include <algorithm>
#include <string>

#include "core/hl_vars.h"
#include "graphics/ogl_damage.h"
#include "graphics/ogl_record.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_view.h"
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
    int whole_ends = 0;       // frame ends still to present whole (OGL_frame_show_whole)
    OGL_frame_counts counts;
    // The drawings of the picture on the screen (when `shown_known`), of this
    // frame, and the boxes a frame shown in part has drawn.
    std::vector<OGL_drawing> shown, drawn;
    bool shown_known = false;
    OGL_state_slots slots;   // GL's state after the last record run, since a known start
    std::vector<OGL_box> boxes;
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
    ogl_frame.shown_known = false;
    ogl_frame.slots = OGL_state_slots{};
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

// What the state and binding caches held at the end of the last frame shown:
// GL's state, since a record dropped unrun leaves it as that frame did.
static struct {
    OGL_state_cache_rec state;
    int names[TEX_bind_units], modes[TEX_bind_units];
} ogl_shown_caches;

static void ogl_frame_keep_caches()
{
    ogl_shown_caches.state = OGL_state_cache;
    std::copy(TEX_bound_names, TEX_bound_names + TEX_bind_units, ogl_shown_caches.names);
    std::copy(TEX_bound_modes, TEX_bound_modes + TEX_bind_units, ogl_shown_caches.modes);
}

static void ogl_frame_restore_caches()
{
    const int calls = OGL_state_cache.gl_calls;
    OGL_state_cache = ogl_shown_caches.state;
    OGL_state_cache.gl_calls = calls;
    std::copy(ogl_shown_caches.names, ogl_shown_caches.names + TEX_bind_units, TEX_bound_names);
    std::copy(ogl_shown_caches.modes, ogl_shown_caches.modes + TEX_bind_units, TEX_bound_modes);
}

static OGL_box ogl_window_box()
{
    return OGL_drawable_box();
}

// Runs the record, scanned into `drawings`, inside each of the boxes, GL's
// state kept between runs; the last run leaves the state a whole run leaves.
static void ogl_frame_run_boxes(const std::vector<OGL_drawing>& drawings)
{
    const std::vector<uint32_t>& words = OGL_record_words;
    for (size_t i = 0; i < ogl_frame.boxes.size(); ++i) {
        const bool last = i + 1 == ogl_frame.boxes.size();
        GLint mode = GL_MODELVIEW;
        if (!last) {
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            glGetIntegerv(GL_MATRIX_MODE, &mode);
            for (GLenum m : {GL_PROJECTION, GL_MODELVIEW}) {
                glMatrixMode(m);
                glPushMatrix();
            }
            glMatrixMode(GLenum(mode));
        }
        OGL_damage_run_inside(words.data(), words.size(), drawings, ogl_frame.boxes[i]);
        if (!last) {
            for (GLenum m : {GL_PROJECTION, GL_MODELVIEW}) {
                glMatrixMode(m);
                glPopMatrix();
            }
            glPopAttrib();
        }
    }
    OGL_record_clear();
}

// Runs a changed frame: inside the boxes where its drawings differ from the
// picture on the screen, unless `whole` (an event, a start) asks for all of
// it, the drawings do not pair up, or the boxes are most of the window. The
// frame's drawings become the ones shown.
static OGL_frame_shown ogl_frame_draw(bool whole)
{
    if (!OGL_recording) {   // part of the frame ran directly: GL's state is a new start
        ogl_frame.shown_known = false;
        ogl_frame.slots = OGL_state_slots{};
        return OGL_frame_shown::whole;
    }
    const int window = OGL_window_set.swap_window;
    OGL_state_slots slots = ogl_frame.slots;
    const bool read = !ogl_frame.direct && OGL_damage_scan(OGL_record_words.data(), OGL_record_words.size(),
                                                           OGL_damage_gl_state(), ogl_window_box(), slots, ogl_frame.drawn);
    const bool part = !whole && read && ogl_frame.shown_known && PLAT_gl_can_show_part(window) &&
                      OGL_damage_boxes(ogl_frame.shown, ogl_frame.drawn, ogl_window_box(), ogl_frame.boxes);
    if (part && ogl_frame.boxes.empty()) {   // only state that no drawing used changed: GL keeps the old
        OGL_recording = false;
        OGL_record_clear();
        return OGL_frame_shown::nothing;
    }
    ogl_frame.shown.swap(ogl_frame.drawn);
    ogl_frame.shown_known = read;
    ogl_frame.slots = read ? std::move(slots) : OGL_state_slots{};
    if (!part) {
        ogl_record_end(true);
        return OGL_frame_shown::whole;
    }
    OGL_recording = false;
    ogl_frame_run_boxes(ogl_frame.shown);   // this frame's drawings, since the swap above
    return OGL_frame_shown::boxes;
}

OGL_frame_shown OGL_frame_end()
{
    if (!ogl_frame.on) {
        ++ogl_frame.counts.presented;
        return OGL_frame_shown::whole;
    }
    const uint64_t events = PLAT_event_count();
    const bool whole = ogl_frame.direct || !ogl_frame.presented || events != ogl_frame.events ||
                       ogl_frame.whole_ends > 0;
    ogl_frame.whole_ends = std::max(ogl_frame.whole_ends - 1, 0);
    const bool changed = whole || OGL_frame_hash != ogl_frame.last_hash;
    ogl_frame.events = events;
    OGL_frame_shown shown = OGL_frame_shown::nothing;
    if (changed) {
        ogl_frame.last_hash = OGL_frame_hash;
        shown = ogl_frame_draw(whole);
    } else if (OGL_recording) {
        ogl_record_end(false);
    }
    if (shown == OGL_frame_shown::nothing) {
        ogl_frame_restore_caches();
        ++ogl_frame.counts.dropped;
        return shown;
    }
    ogl_frame_keep_caches();
    ogl_frame.presented = true;
    ++ogl_frame.counts.presented;
    ogl_frame.counts.parts += shown == OGL_frame_shown::boxes;
    return shown;
}

const std::vector<OGL_box>& OGL_frame_boxes()
{
    return ogl_frame.boxes;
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

void OGL_frame_show_whole()
{
    ogl_frame.whole_ends = 2;
}

OGL_frame_counts OGL_frame_counted()
{
    return ogl_frame.counts;
}
