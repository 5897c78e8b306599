// The view: the window's pixels turned into interface units (origin at the
// layout's bottom left, y up, pixels / UI scale; the UI scale is 1 unless
// the window is smaller than the layout), the GL viewport and matrices of
// the 2D view (and of a perspective view nothing here uses), the 4 x 4
// matrix helpers, and the end of a frame on the screen. Owns OGL_view;
// writes the view metrics of OGL_screen. Main thread.
#pragma once

#include "core/hl_vars.h"
#include "graphics/ogl_damage.h"

struct OGL_view_rec {
    unsigned char kind = 1;     // 1 orthographic, 0 perspective
    float near_clip = 0;        // minus the near value passed
    float far_clip[2] = {};     // minus the far value passed, twice
    float planes[4][3] = {};    // unit normals of the top, left, right, bottom planes (perspective)
    float bounds[4] = {};       // top, left, right, bottom as passed (orthographic)
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
    float modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
extern OGL_view_rec OGL_view;

// The named switches of the perspective view, floats in `own.f`: when not
// 0, "perf/kill_cull" makes the culling planes, and "perf/kill_clip" the
// projection, take the central tenth of the view in each direction. Nothing
// in the program changes them.
extern DREF_var_owned OGL_kill_cull;
extern DREF_var_owned OGL_kill_clip;

// Where a layout of layout_w x layout_h units stands in a window of
// width x height pixels: at its own size, one pixel a unit, when the window
// holds it; else scaled down to fit with its proportions kept, by
// min(width / layout_w, height / layout_h). Centred, the corner on a whole
// pixel (rounded toward zero); the size counts the pixels whose centres the
// layout covers. A unit place u lies at pixel corner + u * scale on both axes.
struct OGL_layout_place {
    float scale = 1;             // pixels per unit
    int x = 0, y = 0;            // bottom-left corner, window pixels, y up
    int width = 0, height = 0;   // pixels
};
OGL_layout_place OGL_layout_placed(int width, int height, int layout_w, int layout_h);

// The layout placed in the window (its size now, the layout's own when
// there is no window), the view rectangle and the margin; then, when the
// pop-up type is 0 or more, the full-window 2D view. The argument is
// ignored.
void OGL_init_view_metrics(int unused);

// Viewport and matrices. Type 2: orthographic 2D, 3: perspective; any other
// type sets the viewport and an identity model-view only. With `full_window`
// set, type 2 takes the view rectangle, the layout's pixels and near -1, far 1.
void OGL_set_view(int type, float left, float vp_left, float bottom, float vp_bottom,
                  float right, float vp_right, float near_v, float top, float vp_top,
                  float far_v, float divisor, int aspect, int full_window);

void OGL_view_set_ortho(float left, float right, float bottom, float top, float near_v, float far_v);
void OGL_view_set_perspective(float left, float right, float bottom, float top, float near_v,
                              float far_v);
void OGL_view_reset_model();

// 16-float column-major matrices as glLoadIdentity, glOrtho and glFrustum make them.
void OGL_matrix_identity(float* m);
void OGL_matrix_ortho(float* m, float left, float right, float bottom, float top, float near_v,
                      float far_v);
void OGL_matrix_frustum(float* m, float left, float right, float bottom, float top, float near_v,
                        float far_v);

// A window of another size than the layout (a desktop resized it): the
// layout is placed in it again (OGL_layout_placed: centred at its own size
// in a larger window, scaled down to fit in a smaller one), and the rest of
// the window is filled with the window fill at the start of each frame.
// This and the next frame are presented whole; the view is set again.
// Nothing when the size is the one known.
void OGL_window_resized(int width, int height);
// The window's pixels as they are now, [0, width) x [0, height).
OGL_box OGL_drawable_box();

// A mouse position in window pixels (y up from the bottom) in interface
// units from the current pop-up's origin, the layout's place and scale in
// the window taken off; from the second window, to the right of the first,
// without the origin.
void OGL_mouse_point(int window, int x, int y, float* ux, float* uy);
// The same for a place of the main window, and back: interface units from
// the pop-up's origin to window pixels.
void OGL_pixels_to_units(float px, float py, float* ux, float* uy);
void OGL_units_to_pixels(float ux, float uy, float* px, float* py);
// The window pixel edge of a rectangle's edge at `at` pixels: the first
// pixel whose centre lies past it, as the rasteriser fills the rectangle;
// an edge through a pixel's centre takes that pixel.
int OGL_pixel_edge(float at);
// A point in units from the pop-up's origin moved onto the pixel edges
// OGL_pixel_edge gives its coordinates while the layout is drawn scaled
// down; unchanged at the layout's own size.
void OGL_snap_to_pixel_edges(float& ux, float& uy);

// Ends the frame on the screen: the current colour back to white (through
// the colour rules, untinted), then the buffer swap of the swap window,
// unless the frame skip drops the frame as equal to the one on the screen
// or copies only the boxes that changed (graphics/ogl_frame.h). A copy the
// window refuses is logged once a run and the frame swapped whole.
void OGL_swap_buffers();
