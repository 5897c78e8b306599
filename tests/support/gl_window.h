// The program's window for GL tests. GlTestWindow starts the process's
// private Xvfb (xvfb_shared), sets the screen record as start-up does (800 x
// 600 windowed, the desktop's colour depth), makes window 0 with its OpenGL
// compatibility context, sets the full-window 2D view (interface units are
// pixels, y up), runs the capability detection (its log goes to HL_log when
// that is open) and the state defaults, and empties the state cache. Its
// destructor destroys the window and stops the video system. Screen checks
// read the back buffer before a swap.
#pragma once

#include <gtest/gtest.h>
#include <string>

class GlTestWindow {
public:
    GlTestWindow();
    ~GlTestWindow();
    GlTestWindow(const GlTestWindow&) = delete;
    GlTestWindow& operator=(const GlTestWindow&) = delete;

    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }   // why it did not open

private:
    bool ok_ = false;
    std::string why_;
};

// A pixel's red, green and blue, 0 to 255.
struct GlPixel {
    int r = 0, g = 0, b = 0;
};

// The back buffer's pixel at (x, y), y counted up from the window's bottom.
GlPixel gl_read_pixel(int x, int y);

// Writes the back buffer as a PNG file; true on success.
bool gl_save_png(const std::string& path);

// Success when pixel (x, y) is (r, g, b) within `tolerance` per channel;
// otherwise saves the screen as <build>/screens/<name>.png and says where.
::testing::AssertionResult gl_pixel_is(int x, int y, int r, int g, int b, int tolerance,
                                       const std::string& name);
