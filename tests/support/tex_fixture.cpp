// A GL test window with a fresh texture manager.
#include "tests/support/tex_fixture.h"

#include "graphics/ogl_font.h"
#include "graphics/ogl_state.h"
#include "graphics/tman.h"

TexTestWindow::TexTestWindow() : scratch(TMAN_scratch_bytes + 16)
{
    // The old scratch pointer is saved before the window check, so the destructor can put it back
    // on every path, also when no window could be opened.
    saved_scratch = TMAN_scratch_pixels;
    TMAN_scratch_pixels = scratch.data();
    if (!window.ok())
        return;
    OGL_state.tex_res = 5;
    TMAN_reset();
    TMAN_init();
    FONT_load(FONT_both);
}

TexTestWindow::~TexTestWindow()
{
    if (window.ok())
        TMAN_reset();
    TMAN_scratch_pixels = saved_scratch;
}
