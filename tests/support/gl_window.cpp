// GlTestWindow and the screen checks.
#include "tests/support/gl_window.h"

#include <cstdlib>
#include <png.h>
#include <sys/stat.h>
#include <vector>

#include "graphics/ogl_caps.h"
#include "graphics/ogl_extensions.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_monitor.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_view.h"
#include "graphics/ogl_window.h"
#include "tests/support/xvfb.h"

GlTestWindow::GlTestWindow()
{
    XvfbServer& x = xvfb_shared();
    if (!x.ok()) {
        why_ = x.why();
        return;
    }
    OGL_screen = OGL_screen_rec{};
    OGL_window_set = OGL_window_set_rec{};
    OGL_screen.windowed_width = 800;
    OGL_screen.windowed_height = 600;
    OGL_state.alias_req = 0;
    OGL_get_display_mode(nullptr, nullptr, &OGL_screen.display_bits, nullptr);
    if (OGL_create_window(0) != 1) {
        why_ = "the window could not be made (see the log)";
        return;
    }
    OGL_init_view_metrics(0);
    OGL_caps = OGL_caps_rec{};
    OGL_init_extensions();
    OGL_init_state_defaults();
    OGL_forget_state_cache();
    ok_ = true;
}

GlTestWindow::~GlTestWindow()
{
    OGL_destroy_window(0);
    OGL_unregister_window_class();
}

GlPixel gl_read_pixel(int x, int y)
{
    unsigned char p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return GlPixel{p[0], p[1], p[2]};
}

// Writes RGB rows (bottom-up, as GL gives them) to `f` as a PNG file.
static bool gl_write_png(FILE* f, const std::vector<unsigned char>& pixels, int w, int h)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int row = h - 1; row >= 0; --row)
            png_write_row(png, pixels.data() + size_t(row) * size_t(w) * 3);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

bool gl_save_png(const std::string& path)
{
    const int w = OGL_screen.window_width, h = OGL_screen.window_height;
    if (w <= 0 || h <= 0)
        return false;
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 3);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = gl_write_png(f, pixels, w, h);
    return std::fclose(f) == 0 && ok;
}

::testing::AssertionResult gl_pixel_is(int x, int y, int r, int g, int b, int tolerance,
                                       const std::string& name)
{
    const GlPixel p = gl_read_pixel(x, y);
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
        std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    const std::string folder = std::string(VOL_BINARY_DIR) + "/screens";
    ::mkdir(folder.c_str(), 0755);
    const std::string file = folder + "/" + name + ".png";
    const bool saved = gl_save_png(file);
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is (" << p.r << ", " << p.g << ", " << p.b
           << "), expected (" << r << ", " << g << ", " << b << ") within " << tolerance
           << (saved ? "; screen saved as " + file : "; the screen could not be saved");
}
