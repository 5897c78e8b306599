// The view, the matrices and the buffer swap.
#include "graphics/ogl_view.h"

#include <algorithm>
#include <cmath>

#include "core/hl_log.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_frame.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_record.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_window.h"
#include "graphics/tman.h"
#include "platform/plat_window.h"

// Fits the layout into the window, builds the view from that fit, and closes each frame. The
// placement step writes scale, corner and pixel size into OGL_screen; the view setup and the unit
// conversions read them back, so placement has to come first. Matrices are built in OGL_view and
// then loaded into GL whole. The buffer swap ends one frame, shows what the frame code asks for,
// and opens the next with the window's margins filled.
OGL_view_rec OGL_view;

// Type code 4: a float.
DREF_var_owned OGL_kill_cull("perf/kill_cull", 4, 0.0f);
DREF_var_owned OGL_kill_clip("perf/kill_clip", 4, 0.0f);
static DREF_var_owned ogl_pad_near_const("shadow/csm/pad_near_const", 4, 5.0f);
static DREF_var_owned ogl_pad_near_ratio("shadow/csm/pad_near_ratio", 4, 1.0f);

// Where a layout of `size` pixels starts in `room` pixels to be centred,
// rounded toward zero.
static int ogl_centred(int room, int size)
{
    // An odd spare pixel goes to the far side: (1281 - 1024) / 2 is 128, which leaves 129 on the
    // right.
    return (room - size) / 2;
}

// The pixels from 0 whose centres lie below `extent`.
static int ogl_covered(float extent)
{
    // Pixel n has its centre at n + 0.5, so 10.5 covers 10 pixels and 10.6 covers 11. A negative
    // extent covers none.
    return std::max(int(std::ceil(extent - 0.5f)), 0);
}

OGL_layout_place OGL_layout_placed(int width, int height, int layout_w, int layout_h)
{
    OGL_layout_place p;
    // Without a positive layout size the scale stays 1, which also avoids dividing by zero. A
    // window side of 0 counts as 1, so the scale stays above zero for the divisions by it. A 1024
    // x 768 layout in an 800 x 700 window gets min(0.781, 0.911) = 0.781, so 800 x 600 pixels at
    // (0, 50).
    if (layout_w > 0 && layout_h > 0 && (width < layout_w || height < layout_h))
        p.scale = std::min(float(std::max(width, 1)) / float(layout_w), float(std::max(height, 1)) / float(layout_h));
    p.width = ogl_covered(float(layout_w) * p.scale);
    p.height = ogl_covered(float(layout_h) * p.scale);
    p.x = ogl_centred(width, p.width);
    p.y = ogl_centred(height, p.height);
    return p;
}

// The layout placed in a window of width x height, and the view rectangle:
// the layout's pixels in units.
static void ogl_place_layout(int width, int height)
{
    OGL_screen_rec& s = OGL_screen;
    const OGL_layout_place p = OGL_layout_placed(width, height, s.window_width, s.window_height);
    s.drawable_width = width;
    s.drawable_height = height;
    // Compared before the old scale is overwritten; the texture manager is told only after all the
    // new metrics are stored.
    const bool rescaled = s.ui_scale != p.scale;
    s.ui_scale = p.scale;
    s.layout_x = p.x;
    s.layout_y = p.y;
    s.layout_width = p.width;
    s.layout_height = p.height;
    s.view_left = 0;
    s.view_bottom = 0;
    // Taken from the whole pixels, not the layout's nominal size, so one pixel stays exactly 1 /
    // scale units. At scale 0.9115 a 1024 layout covers 933 pixels, and the right edge is about
    // 1023.6.
    s.view_right = float(p.width) / p.scale;
    s.view_top = float(p.height) / p.scale;
    if (rescaled)
        TMAN_follow_layout_scale();
}

// The window's size now; the layout's own when there is no window.
static void ogl_place_layout_in_window()
{
    // These starting values stand when there is no window, giving scale 1 and corner (0, 0).
    int w = OGL_screen.window_width, h = OGL_screen.window_height;
    if (PLAT_window_exists(OGL_window_set.swap_window))
        PLAT_window_size(OGL_window_set.swap_window, &w, &h);
    ogl_place_layout(w, h);
}

void OGL_init_view_metrics(int)
{
    ogl_place_layout_in_window();
    // Half of the layout's width beyond 1024: 1280 gives 128, and 1024 or less gives 0.
    OGL_screen.margin = std::max((float(OGL_screen.window_width) - 1024.0f) * 0.5f, 0.0f);
    if (OGL_screen.popup_type == -1)
        OGL_screen.margin = 0;
    if (OGL_screen.popup_type >= 0)
        OGL_set_view(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0, 1);
}

void OGL_set_view(int type, float left, float vp_left, float bottom, float vp_bottom,
                  float right, float vp_right, float near_v, float top, float vp_top,
                  float far_v, float divisor, int aspect, int full_window)
{
    // The passed edges, viewport and depth range are all replaced here, which is why callers in
    // this file pass zeros. The divisor is still applied, so it must not be 0.
    if (type == 2 && full_window) {
        left = OGL_screen.view_left;
        bottom = OGL_screen.view_bottom;
        right = OGL_screen.view_right;
        top = OGL_screen.view_top;
        vp_left = float(OGL_screen.layout_x);
        vp_bottom = float(OGL_screen.layout_y);
        vp_right = vp_left + float(OGL_screen.layout_width);
        vp_top = vp_bottom + float(OGL_screen.layout_height);
        near_v = -1.0f;
        far_v = 1.0f;
    }
    // The perspective edges come in as for a near plane at distance 1 and are scaled out to
    // near_v. The viewport comes in units and becomes pixels.
    if (type == 3) {
        left *= near_v;
        right *= near_v;
        bottom *= near_v;
        top *= near_v;
        vp_left *= OGL_screen.ui_scale;
        vp_right *= OGL_screen.ui_scale;
        vp_bottom *= OGL_screen.ui_scale;
        vp_top *= OGL_screen.ui_scale;
    }
    const float vw = vp_right - vp_left, vh = vp_top - vp_bottom;
    // Only the vertical extent is corrected: in an 800 x 600 viewport a top of 1 becomes 0.75.
    if (aspect) {
        bottom *= vh / vw;
        top *= vh / vw;
    }
    OGL_gl_matrix_mode(GL_PROJECTION);
    OGL_gl_load_identity();
    if (type == 2)
        OGL_view_set_ortho(left / divisor, right / divisor, bottom / divisor, top / divisor, near_v, far_v);
    else if (type == 3)
        OGL_view_set_perspective(left / divisor, right / divisor, bottom / divisor, top / divisor,
                                 near_v, far_v);
    OGL_gl_viewport(GLint(vp_left), GLint(vp_bottom), GLsizei(vw), GLsizei(vh));
    OGL_view_reset_model();
    OGL_gl_matrix_mode(GL_PROJECTION);
    // The stored matrix replaces the identity loaded above. For a type other than 2 or 3 it is the
    // projection left by an earlier call.
    OGL_gl_load_matrix(OGL_view.projection);
    // Leaves GL in model-view mode on return.
    OGL_gl_matrix_mode(GL_MODELVIEW);
    OGL_gl_load_matrix(OGL_view.modelview);
}

// Fills OGL_view only; OGL_set_view does the loading into GL. The culling planes keep their former
// values.
void OGL_view_set_ortho(float left, float right, float bottom, float top, float near_v, float far_v)
{
    OGL_view.kind = 1;
    OGL_matrix_ortho(OGL_view.projection, left, right, bottom, top, near_v, far_v);
    OGL_view.bounds[0] = top;
    OGL_view.bounds[1] = left;
    OGL_view.bounds[2] = right;
    OGL_view.bounds[3] = bottom;
    OGL_view.near_clip = -near_v;
    OGL_view.far_clip[0] = OGL_view.far_clip[1] = -far_v;
}

// The central tenth of (a, b), kept inside [min(a, b), max(a, b)].
static void ogl_narrow(float& a, float& b)
{
    // The edges may come in either order, but std::clamp needs the lower limit first. Edges -1 and
    // 1 become -0.1 and 0.1.
    const float lo = std::min(a, b), hi = std::max(a, b);
    const float na = a + (b - a) * 0.45f, nb = a + (b - a) * 0.55f;
    a = std::clamp(na, lo, hi);
    b = std::clamp(nb, lo, hi);
}

static void ogl_normalize(float v[3])
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left as it is instead of being divided by zero.
    if (len > 0)
        for (int i = 0; i < 3; ++i)
            v[i] /= len;
}

static void ogl_cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
    ogl_normalize(out);
}

void OGL_view_set_perspective(float left, float right, float bottom, float top, float near_v,
                              float far_v)
{
    OGL_view.kind = 0;
    float l = left, r = right, b = bottom, t = top;
    if (OGL_kill_clip.own.f != 0) {
        ogl_narrow(l, r);
        ogl_narrow(b, t);
    }
    OGL_matrix_frustum(OGL_view.projection, l, r, b, t, near_v, far_v);
    // Starts again from the passed edges, so narrowing the projection does not also narrow the
    // culling planes, and each switch works alone.
    l = left, r = right, b = bottom, t = top;
    if (OGL_kill_cull.own.f != 0) {
        ogl_narrow(l, r);
        ogl_narrow(b, t);
    }
    float tl[3] = {l, t, -near_v}, tr[3] = {r, t, -near_v};
    float bl[3] = {l, b, -near_v}, br[3] = {r, b, -near_v};
    for (float* v : {tl, tr, bl, br})
        ogl_normalize(v);
    // The order of the corner rays makes the normals point into the view. With edges at -1 and 1
    // and near 1, the top normal is (0, -0.707, -0.707). Swapping two operands would turn a plane
    // around.
    ogl_cross(tl, tr, OGL_view.planes[0]);
    ogl_cross(bl, tl, OGL_view.planes[1]);
    ogl_cross(tr, br, OGL_view.planes[2]);
    ogl_cross(br, bl, OGL_view.planes[3]);
    OGL_view.near_clip = -near_v;
    OGL_view.far_clip[0] = OGL_view.far_clip[1] = -far_v;
}

void OGL_view_reset_model()
{
    OGL_matrix_identity(OGL_view.modelview);
}

void OGL_matrix_identity(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void OGL_matrix_ortho(float* m, float left, float right, float bottom, float top, float near_v,
                      float far_v)
{
    // Supplies the zeros and the final 1 that the lines below do not write. Opposite edges must
    // differ, as must near and far, or the divisions fail. Edges 0 and 1024 map x = 0 to -1 and x
    // = 1024 to 1.
    OGL_matrix_identity(m);
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (far_v - near_v);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(far_v + near_v) / (far_v - near_v);
}

void OGL_matrix_frustum(float* m, float left, float right, float bottom, float top, float near_v,
                        float far_v)
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0;
    m[0] = 2.0f * near_v / (right - left);
    m[5] = 2.0f * near_v / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    m[10] = -(far_v + near_v) / (far_v - near_v);
    // Puts -z into w, so the later division by w shrinks distant things. With near 1 and far 3, z
    // = -1 ends at depth -1 and z = -3 at 1.
    m[11] = -1.0f;
    m[14] = -2.0f * far_v * near_v / (far_v - near_v);
}

OGL_box OGL_drawable_box()
{
    // Both sizes must be known; otherwise the layout's size stands in for both, never a mix.
    const bool known = OGL_screen.drawable_width > 0 && OGL_screen.drawable_height > 0;
    return {0, 0, known ? OGL_screen.drawable_width : OGL_screen.window_width,
            known ? OGL_screen.drawable_height : OGL_screen.window_height};
}

void OGL_window_resized(int width, int height)
{
    if (width == OGL_screen.drawable_width && height == OGL_screen.drawable_height)
        return;
    // The layout is placed before the view is set, since the view reads the new corner and scale.
    ogl_place_layout(width, height);
    if (OGL_screen.popup_type >= 0)
        OGL_set_view(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0, 1);
    OGL_frame_show_whole();
}

// Around the layout, the frame starts with the strips of the window
// filled (what lies there is no drawing's); the layout's own pixels are
// left to the frame, which may go on from a picture shown halfway (a
// pressed button shown at once).
static void ogl_fill_margins()
{
    const OGL_screen_rec& s = OGL_screen;
    const OGL_box all = OGL_drawable_box();
    const OGL_box in = OGL_box_meet(all, {s.layout_x, s.layout_y, s.layout_x + s.layout_width,
                                          s.layout_y + s.layout_height});
    // The side strips take the full height and the other two only the layout's columns, so none
    // overlap. A 1024 x 768 layout in a 1280 x 800 window leaves two strips of 128 x 800 and two
    // of 1024 x 16.
    const OGL_box strips[4] = {
        {0, 0, in.x0, all.y1}, {in.x1, 0, all.x1, all.y1}, {in.x0, 0, in.x1, in.y0}, {in.x0, in.y1, in.x1, all.y1},
    };
    bool any = false;
    for (const OGL_box& b : strips) {
        if (b.empty())
            continue;
        float x0, y0, x1, y1;
        // The scissor takes units from the pop-up's origin, so the pixel corners are converted
        // back first.
        OGL_pixels_to_units(float(b.x0), float(b.y0), &x0, &y0);
        OGL_pixels_to_units(float(b.x1), float(b.y1), &x1, &y1);
        OGL_set_scissor(x0, y0, x1 - x0, y1 - y0);
        OGL_fill_window();
        any = true;
    }
    // With no strip to fill, the scissor is left untouched.
    if (any)
        OGL_clear_scissor();
}

static void ogl_swap_whole()
{
    FRAME_phase_mark("sb1", 0);
    PLAT_gl_swap(OGL_window_set.swap_window);
    FRAME_phase_mark("sb2", 0);
}

// Copies the boxes drawn to the screen; a copy the window system refuses
// (the window resized under it) presents the frame whole instead.
static void ogl_show_boxes()
{
    // The copy reads the back buffer at once: the drawing is finished first.
    glFinish();
    const int window = OGL_window_set.swap_window;
    for (const OGL_box& b : OGL_frame_boxes())
        if (!PLAT_gl_show_part(window, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0)) {
            static bool told = false;
            if (!told)
                HL_log << "The window refused a copy of part of the frame; the frame is shown whole ("
                       << PLAT_video_error() << ").\n";
            told = true;
            // The full swap also covers boxes already copied and those still to come, so the loop
            // ends here.
            ogl_swap_whole();
            OGL_frame_show_whole();
            return;
        }
}

void OGL_swap_buffers()
{
    ogl_set_color(1, 1, 1, 1, 1);
    // The answer decides the presentation; a result that is neither whole nor boxes puts nothing
    // on the screen.
    const OGL_frame_shown shown = OGL_frame_end();
    if (shown == OGL_frame_shown::whole)
        ogl_swap_whole();
    else if (shown == OGL_frame_shown::boxes)
        ogl_show_boxes();
    OGL_frame_begin();
    // Comes after OGL_frame_begin, so the strips belong to the new frame, not the one just shown.
    ogl_fill_margins();
}

static float ogl_scale()
{
    // A scale of 0 or less counts as 1, so the conversions never divide by zero.
    return OGL_screen.ui_scale > 0 ? OGL_screen.ui_scale : 1.0f;
}

void OGL_pixels_to_units(float px, float py, float* ux, float* uy)
{
    // Corner off, scale out, then origin off: with corner 128, scale 1 and origin 100, pixel 328
    // is unit 100. OGL_units_to_pixels undoes these steps in reverse order, so the two must change
    // together.
    const OGL_screen_rec& s = OGL_screen;
    *ux = (px - float(s.layout_x)) / ogl_scale() - s.origin_x;
    *uy = (py - float(s.layout_y)) / ogl_scale() - s.origin_y;
}

void OGL_units_to_pixels(float ux, float uy, float* px, float* py)
{
    const OGL_screen_rec& s = OGL_screen;
    *px = (ux + s.origin_x) * ogl_scale() + float(s.layout_x);
    *py = (uy + s.origin_y) * ogl_scale() + float(s.layout_y);
}

int OGL_pixel_edge(float at)
{
    return int(std::ceil(at - 0.5f));
}

void OGL_snap_to_pixel_edges(float& ux, float& uy)
{
    if (ogl_scale() >= 1)
        return;
    float px, py;
    OGL_units_to_pixels(ux, uy, &px, &py);
    // At scale 0.5 with corner and origin 0, unit 21 lies at pixel 10.5, takes edge 10 and comes
    // back as 20.
    OGL_pixels_to_units(float(OGL_pixel_edge(px)), float(OGL_pixel_edge(py)), &ux, &uy);
}

void OGL_mouse_point(int window, int x, int y, float* ux, float* uy)
{
    // The argument -1 only asks for the window count. Here x continues past the first window's
    // width: at scale 1, x = 10 beside a 1024 layout gives 1034.
    if (window == 1 && OGL_set_window_count(-1) == 2) {
        *ux = float(x + OGL_screen.window_width) / ogl_scale();
        *uy = float(y) / ogl_scale();
        return;
    }
    OGL_pixels_to_units(float(x), float(y), ux, uy);
}
