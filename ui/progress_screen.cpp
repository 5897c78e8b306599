// The start-up progress screen's drawing.
#include "ui/progress_screen.h"

#include "graphics/ogl_font.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_view.h"
#include "graphics/tex_obj.h"
#include "ui/butn_frame.h"

void PROGRESS_paint(const std::string& text, float f)
{
    // The layout is 1024 units wide from the centring margin; positions are
    // given less the pop-up's origin, which the painters add back.
    const float x0 = OGL_screen.margin - OGL_screen.origin_x, y0 = -OGL_screen.origin_y;
    OGL_fill_window();
    BTN_frame2(BTN_box_progress, x0 + 10, y0 + 31, 460, 200, "", 1.0f);
    FONT_draw_string(COLOR_frame_white, x0 + 22, y0 + 210, TEX_maker_site, 440, FONT_style_regular, FONT_align_left);
    const float left = x0 + 8, right = x0 + 1024 - 8, filled = left + f * (right - left);
    BTN_frame1(BTN_bar_track, (left + right) / 2, y0 + 15, right - left, COLOR_frame_white);
    BTN_frame1(BTN_bar_fill, (left + filled) / 2, y0 + 15, filled - left, COLOR_frame_white);
    FONT_draw_string(COLOR_grey, x0 + 22, y0 + 60, text, 440, FONT_style_regular, FONT_align_left);
}

void PROGRESS_draw(const std::string& text, float f)
{
    PROGRESS_paint(text, f);
    OGL_swap_buffers();
}
