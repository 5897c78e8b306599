// The screen record OGL_screen: the window's sizes and full-screen mode, the
// view metrics, and the current pop-up's type, place and size. The window
// code and the view write the sizes and metrics; the pop-up screens write
// the pop-up fields (a pop-up's origin is where every primitive draws from).
// One global; main thread only.
#pragma once

struct OGL_screen_rec {
    // Full screen and sizes, pixels.
    int fullscreen = 0;             // 0 windowed, 1 full screen
    int windowed_width = 0;         // client size in windowed mode (start-up: 800 x 600)
    int windowed_height = 0;
    int fullscreen_width = 0;       // the mode wanted in full screen; 0 x 0 keeps the desktop's
    int fullscreen_height = 0;
    int fullscreen_bits = 0;
    int fullscreen_refresh = 0;
    int window_width = 0;           // client size of the window actually made: the layout's size
    int window_height = 0;
    // The window's client size now, which a desktop may change, and where the
    // window_width x window_height layout lies in it (centred, scaled down by
    // ui_scale when the window is smaller): its bottom-left corner and the
    // pixels it covers. Pixels, y up.
    int drawable_width = 0, drawable_height = 0;
    int layout_x = 0, layout_y = 0;
    int layout_width = 0, layout_height = 0;
    int display_bits = 0;           // the desktop's colour depth, asked of the pixel format

    // View metrics, interface units (pixels / ui_scale).
    float view_left = 0, view_bottom = 0, view_right = 0, view_top = 0;
    float margin = 0;               // centres a 1024-unit layout; 0 while the pop-up type is -1
    float ui_scale = 1.0f;          // pixels per interface unit: 1, less in a window smaller than the layout

    // The current pop-up (0: none; -1 from late start-up until the first frame).
    int popup_type = 0;
    int popup_shown = 0;            // a pop-up of types 1, 2 or 992 to 999 is up
    float origin_x = 0, origin_y = 0;   // the pop-up's bottom-left corner; 0, 0 without one
    float popup_width = 0, popup_height = 0;
};
extern OGL_screen_rec OGL_screen;

// Start-up's settings before the window is made: windowed 800 x 600, full
// texture resolution, no multisampling; and the video system started, so
// the display can be read (a failure is logged, and the window then fails).
void OGL_screen_defaults();
