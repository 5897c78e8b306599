// The window and its OpenGL context, over the platform's windows.
#include "graphics/ogl_window.h"

#include <algorithm>
#include <string>

#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_utils.h"
#include "graphics/ogl_back_tex.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_monitor.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/tex_bind.h"
#include "platform/plat_window.h"

OGL_window_set_rec OGL_window_set;

static struct {
    int window_count = 1;   // windows start-up asked for (1 + second monitor)
} ogl_window;

// An option's value by the program's integer rule; no option gives 0.
static int ogl_option_int(const char* name)
{
    return CMD_has_option(name) ? HL_text_to_int(CMD_option_value(name)) : 0;
}

// The part of monitor 0 a window may take; the whole monitor where its
// usable part is empty (the desktop's free part lies on another monitor).
// A monitor of unknown size is taken to have room for the window and its
// title bar.
static HL_rect ogl_free_part()
{
    HL_rect monitor{0, 0, OGL_screen.windowed_width, OGL_screen.windowed_height + 1};
    OGL_get_monitor_mode(0, &monitor.x, &monitor.y, &monitor.width, &monitor.height, nullptr, nullptr);
    HL_rect free_part = monitor;
    OGL_get_monitor_usable(0, &free_part.x, &free_part.y, &free_part.width, &free_part.height);
    return free_part.width > 0 && free_part.height > 0 ? free_part : monitor;
}

// The windowed-size rule (hl_init) on monitor 0 with the window manager's
// `frame`, the windowed size of OGL_screen made 1024 x 768 where the rule
// says so.
static HL_window_fit ogl_fit_window(const HL_frame_extents& frame = {})
{
    int& ww = OGL_screen.windowed_width;
    int& wh = OGL_screen.windowed_height;
    int mw = ww, mh = wh + 1;
    OGL_get_monitor_mode(0, nullptr, nullptr, &mw, &mh, nullptr, nullptr);
    const HL_rect free_part = ogl_free_part();
    const HL_window_fit fit = HL_fit_window(ww, wh, mw, mh, free_part.width, free_part.height, frame);
    if (fit.enlarged)
        HL_log << "The window was last: " << ww << "," << wh << " and my monitor is " << mw << "," << mh
               << ".  Setting window to 1024x768 it fits on screen.\n";
    ww = fit.layout_width;
    wh = fit.layout_height;
    return fit;
}

// Where window `index` goes and how big it is; applies the size rule and
// stores the layout's size in OGL_screen. A window cut to the monitor's
// free part is smaller than the layout and stands at that part's corner
// (plus the offsets). A windowed one is opened hidden, to be fitted to its
// frame before it is shown.
static PLAT_window_spec ogl_window_spec(int index)
{
    PLAT_window_spec spec;
    spec.x = ogl_option_int("--monitor_offset_x");
    spec.y = ogl_option_int("--monitor_offset_y");
    int mw = 0, mh = 0;
    OGL_get_monitor_mode(0, nullptr, nullptr, &mw, &mh, nullptr, nullptr);
    if (index == 1)
        spec.x = OGL_screen.fullscreen ? mw : OGL_screen.windowed_width;
    const HL_window_fit fit = ogl_fit_window();
    if (OGL_screen.fullscreen) {
        spec.width = OGL_screen.fullscreen_width ? OGL_screen.fullscreen_width : mw;
        spec.height = OGL_screen.fullscreen_height ? OGL_screen.fullscreen_height : mh;
    } else {
        spec.width = fit.width;
        spec.height = fit.height;
    }
    if (!OGL_screen.fullscreen && fit.cut) {
        HL_log << "OGL: the window of " << fit.layout_width << "x" << fit.layout_height << " is made "
               << fit.width << "x" << fit.height << " to fit the screen; the installer is drawn scaled into it.\n";
        const HL_rect free_part = ogl_free_part();
        spec.x += free_part.x;
        spec.y += free_part.y;
    }
    OGL_screen.window_width = OGL_screen.fullscreen ? spec.width : fit.layout_width;
    OGL_screen.window_height = OGL_screen.fullscreen ? spec.height : fit.layout_height;
    spec.caption = !OGL_screen.fullscreen && fit.caption;
    spec.fullscreen = OGL_screen.fullscreen != 0;
    spec.shown = OGL_screen.fullscreen || index != 0;
    spec.color_bits = OGL_screen.display_bits & 0xFF;
    spec.share_lists = index == 1;
    return spec;
}

// The frame window `index`'s manager draws or will draw around it; none
// where it has no title bar. False when the manager does not tell.
static bool ogl_window_frame(int index, HL_frame_extents& frame)
{
    frame = {};
    return !PLAT_window_has_caption(index) ||
           PLAT_window_frame(index, &frame.left, &frame.right, &frame.top, &frame.bottom);
}

static HL_rect ogl_outer(const HL_rect& client, const HL_frame_extents& f)
{
    return {client.x - f.left, client.y - f.top, client.width + f.left + f.right, client.height + f.top + f.bottom};
}

// The window fitted again with its manager's `frame` taken off the free
// part: its title bar on or off and its size, the outer corner where it
// stands (`outer` now) or, for a window cut to the free part, at that part's
// corner. The window's outer rectangle after it.
static HL_rect ogl_fit_to_frame(int index, const HL_rect& outer, HL_frame_extents& frame)
{
    const int width = outer.width - frame.left - frame.right, height = outer.height - frame.top - frame.bottom;
    const HL_window_fit fit = ogl_fit_window(frame);
    if (!fit.caption && PLAT_window_has_caption(index)) {
        PLAT_window_set_caption(index, false);
        frame = {};
    }
    HL_rect fitted{outer.x, outer.y, fit.width + frame.left + frame.right, fit.height + frame.top + frame.bottom};
    if (fit.cut) {
        const HL_rect free_part = ogl_free_part();
        fitted.x = free_part.x + ogl_option_int("--monitor_offset_x");
        fitted.y = free_part.y + ogl_option_int("--monitor_offset_y");
    }
    if (fit.width != width || fit.height != height)
        HL_log << "OGL: the window manager's frame takes " << frame.left + frame.right << "x"
               << frame.top + frame.bottom << "; the window is made " << fit.width << "x" << fit.height
               << " to fit the screen's free part.\n";
    return fitted;
}

static void ogl_place_outer(int index, const HL_rect& outer, const HL_frame_extents& f)
{
    PLAT_window_place_frame(index, outer.x, outer.y, outer.width - f.left - f.right, outer.height - f.top - f.bottom);
}

// A hidden window fitted to the frame its manager says it will draw, then
// shown. Once it is on the screen, where the manager really put it and the
// frame it really drew are judged: a window fitted without knowing its
// frame is fitted again, a frame reaching past the free part is moved into
// it, and where the manager does not move it the window is made smaller to
// fit from where it stands.
static void ogl_show_within_free_part(int index)
{
    HL_rect client, now;
    HL_frame_extents frame;
    const bool known = ogl_window_frame(index, frame);
    // Not shown yet, the window stands where its frame's corner will.
    if (known && PLAT_window_area(index, &client.x, &client.y, &client.width, &client.height)) {
        const HL_rect outer{client.x, client.y, client.width + frame.left + frame.right,
                            client.height + frame.top + frame.bottom};
        ogl_place_outer(index, ogl_fit_to_frame(index, outer, frame), frame);
    }
    PLAT_window_show(index);
    if (!PLAT_window_area(index, &client.x, &client.y, &client.width, &client.height))
        return;
    ogl_window_frame(index, frame);
    const HL_rect outer = known ? ogl_outer(client, frame) : ogl_fit_to_frame(index, ogl_outer(client, frame), frame);
    const HL_rect free_part = ogl_free_part();
    const HL_rect moved = HL_move_into(outer, free_part);
    if (moved == ogl_outer(client, frame))
        return;
    if (moved.x != outer.x || moved.y != outer.y)
        HL_log << "OGL: the window manager put the window at " << client.x << "," << client.y
               << ", its frame past the screen's free part; it is moved into it.\n";
    ogl_place_outer(index, moved, frame);
    if (!PLAT_window_area(index, &now.x, &now.y, &now.width, &now.height) ||
        HL_rect_inside(ogl_outer(now, frame), free_part))
        return;
    const HL_rect cut = HL_cut_to(ogl_outer(now, frame), free_part);
    if (cut.width <= frame.left + frame.right || cut.height <= frame.top + frame.bottom)
        return;   // nothing of it within the free part: where it stands is the manager's choice
    HL_log << "OGL: the window manager keeps the window at " << now.x << "," << now.y << "; it is made "
           << cut.width - frame.left - frame.right << "x" << cut.height - frame.top - frame.bottom
           << " to end within the screen's free part.\n";
    ogl_place_outer(index, cut, frame);
}

// Opens the window with the highest multisample level the request allows
// and the driver gives; level 0 without multisampling. -1 on failure.
static int ogl_open_multisampled(int index, PLAT_window_spec spec)
{
    static const int samples_of_level[5] = {0, 2, 4, 8, 16};
    for (int level = OGL_state.alias_req > 4 ? 4 : OGL_state.alias_req; level > 0; --level) {
        spec.samples = samples_of_level[level];
        if (PLAT_window_open(index, spec)) {
            if (PLAT_window_samples(index) > 0)
                return level;
            PLAT_window_close(index);
        }
    }
    spec.samples = 0;
    return PLAT_window_open(index, spec) ? 0 : -1;
}

int OGL_create_window(int index)
{
    if ((index != 0 && index != 1) || !OGL_video_start())
        return 0;
    const PLAT_window_spec spec = ogl_window_spec(index);
    if (index == 1)   // the main context in plain 2D state before it is shared
        ogl_set_state(OGL_2d_flat);
    const int level = ogl_open_multisampled(index, spec);
    if (level < 0) {
        HL_log << "OGL: " << PLAT_video_error() << "\n";
        HL_log.flush();
        return 0;
    }
    if (!spec.shown)
        ogl_show_within_free_part(index);
    OGL_window_set.window_open[index] = 1;
    if (index == 0) {
        OGL_window_set.pixel_format = 1;
        OGL_state.alias_level = level;
    }
    if (!PLAT_gl_set_swap_interval(OGL_state.use_vsync1 + 2 * OGL_state.use_vsync2))
        HL_log << "Warning: unable to set vsync - your video card's driver does not support "
                  "setting v-sync from Volnair.\n";
    OGL_set_default_state(level > 0);
    if (index == 1) {
        PLAT_gl_make_current(0, 0);
        TEX_reset_bind_cache();
    }
    return 1;
}

void OGL_destroy_window(int index)
{
    if (index != 0 && index != 1)
        return;
    PLAT_window_close(index);
    OGL_window_set.window_open[index] = 0;
    if (index == 1)
        PLAT_gl_make_current(0, 0);
}

int OGL_set_window_count(int n)
{
    if (n < 0)
        return ogl_window.window_count;
    if (n == 2 && ogl_window.window_count == 1) {
        OGL_create_window(1);
        PLAT_gl_make_current(1, 0);
        OGL_back_tex_reset();
        OGL_back_tex_load();
    } else if (n == 1 && ogl_window.window_count == 2) {
        OGL_destroy_window(1);
    }
    ogl_window.window_count = n;
    return 0;
}

// Full screen: each window bare and in full-screen mode, sized to the mode.
// False when the wanted mode could not be set (the desktop keeps its own).
static bool ogl_go_fullscreen()
{
    for (int i = 0; i < 2; ++i)
        PLAT_window_set_caption(i, false);
    int wm = 0, hm = 0;
    OGL_get_monitor_mode(0, nullptr, nullptr, &wm, &hm, nullptr, nullptr);
    bool switched = true;
    if (OGL_screen.fullscreen_width != 0 || OGL_screen.fullscreen_height != 0) {
        switched = OGL_set_monitor_mode(0, OGL_screen.fullscreen_width, OGL_screen.fullscreen_height,
                                        OGL_screen.fullscreen_bits, OGL_screen.fullscreen_refresh) == 1;
    } else {
        OGL_restore_monitor_mode(0);
        OGL_get_monitor_mode(0, nullptr, nullptr, &wm, &hm, &OGL_screen.display_bits, nullptr);
    }
    const int w = OGL_screen.fullscreen_width ? OGL_screen.fullscreen_width : wm;
    const int h = OGL_screen.fullscreen_height ? OGL_screen.fullscreen_height : hm;
    for (int i = 0; i < 2; ++i) {
        PLAT_window_place(i, i * w, 0, w, h);
        PLAT_window_set_fullscreen(i, true);
    }
    return switched;
}

// Windowed: each window centred on monitor 0 (window 1 to the right of 0).
static void ogl_go_windowed()
{
    if (OGL_screen.fullscreen_width != 0 || OGL_screen.fullscreen_height != 0)
        OGL_restore_monitor_mode(0);
    int wm = 0, hm = 0;
    OGL_get_monitor_mode(0, nullptr, nullptr, &wm, &hm, &OGL_screen.display_bits, nullptr);
    const int ww = OGL_screen.windowed_width, wh = OGL_screen.windowed_height;
    const int left = (wm - ww) / 2, top = (hm - wh) / 2;
    for (int i = 0; i < 2; ++i) {
        PLAT_window_set_fullscreen(i, false);
        PLAT_window_set_caption(i, hm > wh);
    }
    if (HL_quit_flag)
        return;
    for (int i = 0; i < 2; ++i)
        PLAT_window_place(i, left + i * ww, top, ww, wh);
}

int OGL_set_fullscreen(int mode)
{
    if (mode == OGL_screen.fullscreen)
        return 1;
    OGL_screen.fullscreen = mode == 2 ? 1 : mode;
    if (OGL_screen.fullscreen)
        return ogl_go_fullscreen() ? 1 : 0;
    ogl_go_windowed();
    return 1;
}

void OGL_want_fullscreen(int width, int height, int bits, int refresh)
{
    OGL_screen.fullscreen = 1;
    if (OGL_screen.fullscreen_width < width || OGL_screen.fullscreen_height < height) {
        OGL_screen.fullscreen_width = std::max(OGL_screen.fullscreen_width, width);
        OGL_screen.fullscreen_height = std::max(OGL_screen.fullscreen_height, height);
        OGL_screen.fullscreen_bits = bits;
        OGL_screen.fullscreen_refresh = refresh;
    }
}

void OGL_destroy_windows()
{
    if (OGL_set_window_count(-1) == 2)
        OGL_destroy_window(1);
    OGL_destroy_window(0);
}

void OGL_get_display_mode(int* width, int* height, int* bits, int* refresh)
{
    OGL_get_monitor_mode(0, nullptr, nullptr, width, height, bits, refresh);
}

// A desktop too small for the program that cannot be switched to a mode
// large enough: windowed after all, with the full-screen settings it had,
// so that the window is made to fit the screen.
static void ogl_stay_windowed(const OGL_screen_rec& before, int width, int height)
{
    HL_log << "OGL: no display mode of at least " << HL_min_display_width << "x" << HL_min_display_height
           << " could be set on this " << width << "x" << height << " screen; the window is made to fit it.\n";
    OGL_screen.fullscreen = 0;
    OGL_screen.fullscreen_width = before.fullscreen_width;
    OGL_screen.fullscreen_height = before.fullscreen_height;
    OGL_screen.fullscreen_bits = before.fullscreen_bits;
    OGL_screen.fullscreen_refresh = before.fullscreen_refresh;
}

void OGL_check_display_size(int starting)
{
    int w = HL_min_display_width, h = HL_min_display_height, bits = 0, refresh = 0;   // unread: the window stands
    OGL_get_display_mode(&w, &h, &bits, &refresh);
    if (starting) {
        const OGL_screen_rec before = OGL_screen;
        if (HL_display_too_small(w, h))
            OGL_want_fullscreen(HL_min_display_width, HL_min_display_height, bits, refresh);
        if (OGL_screen.fullscreen && !OGL_set_fullscreen(2) && HL_display_too_small(w, h))
            ogl_stay_windowed(before, w, h);
    } else {
        OGL_set_fullscreen(0);
    }
    OGL_get_display_mode(nullptr, nullptr, &bits, nullptr);
    OGL_screen.display_bits = bits;
}

void OGL_unregister_window_class()
{
    PLAT_video_stop();
}

void OGL_set_default_state(int multisample)
{
    const GLfloat black[4] = {0, 0, 0, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glAlphaFunc(GL_GREATER, 0.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glHint(GL_FOG_HINT, GL_FASTEST);
    // Front faces are clockwise: every filled primitive gives its corners
    // clockwise on the screen (y up), and back faces are culled.
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DITHER);
    glDisable(GL_LOGIC_OP);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_NORMALIZE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    if (multisample)
        glEnable(GL_MULTISAMPLE);
    glDepthMask(GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glEnableClientState(GL_VERTEX_ARRAY);
}
