// GlTestWindow and the screen checks.
#include "tests/support/gl_window.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "graphics/ogl_caps.h"
#include "graphics/ogl_extensions.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_monitor.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_view.h"
#include "graphics/ogl_window.h"
#include "graphics/tex_bind.h"
#include "tests/support/png_file.h"
#include "tests/support/xvfb.h"

// Each failure returns early with a reason in why_ and ok_ still false instead of throwing, so a
// test checks ok() before it draws. The destructor runs in that case too.
GlTestWindow::GlTestWindow()
{
    XvfbServer& x = xvfb_shared();
    if (!x.ok()) {
        why_ = x.why();
        return;
    }
    // Both records go back to their defaults first, so nothing an earlier window in this process
    // set carries over.
    OGL_screen = OGL_screen_rec{};
    OGL_window_set = OGL_window_set_rec{};
    OGL_screen.windowed_width = 800;
    OGL_screen.windowed_height = 600;
    OGL_state.alias_req = 0;
    OGL_video_start();
    OGL_get_display_mode(nullptr, nullptr, &OGL_screen.display_bits, nullptr);
    if (OGL_create_window(0) != 1) {
        why_ = "the window could not be made (see the log)";
        return;
    }
    OGL_init_view_metrics(0);
    // Cleared before the detection, so that a capability found in an earlier context does not
    // linger. Detection asks the current context, which is why it follows the window's creation.
    OGL_caps = OGL_caps_rec{};
    OGL_init_extensions();
    OGL_init_state_defaults();
    OGL_forget_state_cache();
    TEX_reset_bind_cache();   // a new context has no texture bound
    ok_ = true;
}

GlTestWindow::~GlTestWindow()
{
    OGL_destroy_window(0);
    OGL_unregister_window_class();
}

GlPixel gl_read_pixel(int x, int y)
{
    // One RGBA pixel fills exactly these four bytes; the alpha is read but not returned.
    unsigned char p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return GlPixel{p[0], p[1], p[2]};
}

bool gl_save_png(const std::string& path)
{
    const int w = OGL_screen.window_width, h = OGL_screen.window_height;
    if (w <= 0 || h <= 0)
        return false;
    // Rows are packed without padding: at 800 pixels a row is 2400 bytes, a multiple of 8, GL's
    // largest pack alignment.
    std::vector<unsigned char> rows(size_t(w) * size_t(h) * 3), top_down(rows.size());
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    const size_t stride = size_t(w) * 3;
    // With h = 600, row 0 of the PNG comes from GL row 599.
    for (int y = 0; y < h; ++y)   // GL's rows run bottom-up
        std::copy_n(rows.data() + size_t(h - 1 - y) * stride, stride, top_down.data() + size_t(y) * stride);
    return png_file_write_rgb(path, top_down, w, h);
}

::testing::AssertionResult gl_pixel_is(int x, int y, int r, int g, int b, int tolerance,
                                       const std::string& name)
{
    // The tolerance is inclusive on each channel: with 5, a 250 passes for an expected 255 and a
    // 249 fails.
    const GlPixel p = gl_read_pixel(x, y);
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
        std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    const std::string file = png_file_screen_path(name);
    const bool saved = gl_save_png(file);
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is (" << p.r << ", " << p.g << ", " << p.b
           << "), expected (" << r << ", " << g << ", " << b << ") within " << tolerance
           << (saved ? "; screen saved as " + file : "; the screen could not be saved");
}
