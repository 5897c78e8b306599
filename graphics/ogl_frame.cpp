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

static DREF_var_owned frame_kill("perf/kill_frame_skip", 0, 0);   // non-zero: every frame is presented

static struct {
    bool on = false;          // the skip runs
    bool direct = false;      // part of this frame ran directly: it is presented
    bool presented = false;   // the last frame presented was read whole: last_hash holds
    uint64_t last_hash = 0;   // the hash of the last presented frame's drawings
    uint64_t events = 0;      // the window's event count at the last frame end
    int whole_ends = 0;       // frame ends still to present whole (OGL_frame_show_whole)
    OGL_frame_counts counts;
    // The drawings of the picture on the screen (when `shown_known`), of this
    // frame, and the boxes a frame shown in part has drawn.
    std::vector<OGL_drawing> shown, drawn;
    bool shown_known = false;
    OGL_state_slots slots;   // GL's state after the last record run, since a known start
    OGL_state_slots next;    // what `slots` becomes when this frame's record runs
    // GL's view after the last record run (read from GL at each frame drawn
    // whole, kept from the records in between), and after this frame's.
    OGL_view_state view, next_view;
    std::vector<OGL_box> boxes;
} ogl_frame;

// What the state and binding caches know GL holds, and the view read from
// GL, as the slots the words that set them would give: where a new start's
// slots begin, so that drawing with state kept from before hashes as
// drawing after the words that set it. The unit is named first, so that
// every binding of unit 0 is told apart by the same unit.
static OGL_state_slots ogl_frame_known_slots()
{
    const OGL_state_cache_rec& c = OGL_state_cache;
    const OGL_view_state v = OGL_damage_gl_state();
    OGL_record_start();
    OGL_gl_matrix_mode(GL_PROJECTION);
    OGL_gl_load_matrix(v.projection);
    OGL_gl_matrix_mode(GL_MODELVIEW);
    OGL_gl_load_matrix(v.modelview);
    OGL_gl_matrix_mode(GLenum(v.matrix_mode));
    OGL_gl_viewport(v.viewport[0], v.viewport[1], v.viewport[2], v.viewport[3]);
    OGL_gl_switch(GL_SCISSOR_TEST, v.scissor_on);
    OGL_gl_scissor(v.scissor[0], v.scissor[1], v.scissor[2], v.scissor[3]);
    OGL_gl_active_texture(GL_TEXTURE0);
    if (c.known) {
        OGL_gl_switch(GL_FOG, !c.fog_off);
        OGL_gl_switch(GL_TEXTURE_2D, c.units > 0);
        OGL_gl_switch(GL_LIGHTING, !c.lighting_off);
        OGL_gl_switch(GL_LIGHT0, !c.lighting_off);
        OGL_gl_switch(GL_BLEND, c.blend != 0);
        OGL_gl_switch(GL_ALPHA_TEST, c.alpha_test != 0);
        OGL_gl_switch(GL_DEPTH_TEST, !c.depth_off);
    }
    OGL_gl_depth_mask(c.depth_writes_off ? GL_FALSE : GL_TRUE);
    if (c.color_known)
        OGL_gl_color(c.color);
    for (int unit = 0; unit < TEX_bind_units; ++unit) {
        if (TEX_bound_names[unit] < 0)
            continue;
        OGL_gl_active_texture(GLenum(GL_TEXTURE0 + unit));
        OGL_gl_bind_texture(GL_TEXTURE_2D, GLuint(TEX_bound_names[unit]));
    }
    OGL_gl_active_texture(GL_TEXTURE0);
    OGL_record_stop();
    OGL_state_slots slots;
    std::vector<OGL_drawing> none;
    OGL_damage_scan(OGL_record_words.data(), OGL_record_words.size(), v, OGL_box{}, slots, none);
    OGL_record_clear();
    return slots;
}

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
    ogl_frame.slots = ogl_frame_known_slots();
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
    OGL_record_stop();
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

// Reads this frame's record into its drawings and the slots and view it
// leaves; false when part of the frame ran directly or the record cannot
// be read. GL's view is read afresh for a frame drawn `whole`.
static bool ogl_frame_read(bool whole)
{
    if (!OGL_recording)
        return false;
    if (whole)
        ogl_frame.view = OGL_damage_gl_state();
    ogl_frame.next = ogl_frame.slots;
    return OGL_damage_scan(OGL_record_words.data(), OGL_record_words.size(), ogl_frame.view, ogl_window_box(),
                           ogl_frame.next, ogl_frame.drawn, &ogl_frame.next_view);
}

// Runs a changed frame (`read` when its record was read): inside the boxes
// where its drawings differ from the picture on the screen, unless `whole`
// (an event, a start) asks for all of it, the drawings do not pair up, or
// the boxes are most of the window. The frame's drawings become the ones
// shown.
static OGL_frame_shown ogl_frame_draw(bool whole, bool read)
{
    if (!OGL_recording) {   // part of the frame ran directly: GL's state is a new start
        ogl_frame.shown_known = false;
        ogl_frame.slots = ogl_frame_known_slots();
        return OGL_frame_shown::whole;
    }
    const int window = OGL_window_set.swap_window;
    const bool part = !whole && read && ogl_frame.shown_known && PLAT_gl_can_show_part(window) &&
                      OGL_damage_boxes(ogl_frame.shown, ogl_frame.drawn, ogl_window_box(), ogl_frame.boxes);
    if (part && ogl_frame.boxes.empty()) {   // only state that no drawing used changed: GL keeps the old
        OGL_record_stop();
        OGL_record_clear();
        return OGL_frame_shown::nothing;
    }
    ogl_frame.shown.swap(ogl_frame.drawn);
    // The pixels a start's frame drew before the start are in no drawing.
    ogl_frame.shown_known = read && !ogl_frame.direct;
    if (read) {
        ogl_frame.slots = ogl_frame.next;
        ogl_frame.view = ogl_frame.next_view;
    }
    if (!part) {
        ogl_record_end(true);
        if (!read)   // a record that cannot be read: GL's state is a new start
            ogl_frame.slots = ogl_frame_known_slots();
        return OGL_frame_shown::whole;
    }
    OGL_record_stop();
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
    ogl_frame.events = events;
    const bool read = ogl_frame_read(whole);
    const uint64_t hash = read ? OGL_drawings_hash(ogl_frame.drawn) : 0;
    OGL_frame_shown shown = OGL_frame_shown::nothing;
    if (whole || !read || hash != ogl_frame.last_hash) {
        ogl_frame.last_hash = hash;
        shown = ogl_frame_draw(whole, read);
    } else {
        ogl_record_end(false);
    }
    if (shown == OGL_frame_shown::nothing) {
        ogl_frame_restore_caches();
        ++ogl_frame.counts.dropped;
        return shown;
    }
    ogl_frame_keep_caches();
    ogl_frame.presented = read;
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
    ogl_frame.direct = false;
    if (ogl_frame.on)
        OGL_record_start();
}

void OGL_frame_show_whole()
{
    ogl_frame.whole_ends = 3;
}

OGL_frame_counts OGL_frame_counted()
{
    return ogl_frame.counts;
}
