// The still layer under Xvfb with the frame skip on: a kept layer drawn back
// gives every pixel (alpha too) the layer's own drawing gave, also under
// translucent drawing on top; frames showing it are dropped while equal; a
// new key, another window size, state recovery and a new context draw it
// afresh; with the skip off or VOLNAIR_BACK_LAYER=0 nothing is kept.
#include "graphics/ogl_layer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/color_table.h"
#include "graphics/ogl_frame.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_recover.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_view.h"
#include "tests/support/tex_fixture.h"

namespace {

struct StillLayer : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(tex.ok()) << tex.why();
        OGL_frame_skip_start();
        ASSERT_TRUE(OGL_frame_skipping());
    }
    void TearDown() override { OGL_frame_skip_stop(); }
    TexTestWindow tex;
};

// A layer of many colours: the window filled, then translucent bars of
// several colours across each other and a line.
void draw_layer()
{
    OGL_fill_window();
    for (int i = 0; i < 12; ++i) {
        OGL_fill_rect(40 + i, 0.45f, 30.0f * float(i), 20, 170, 400);
        OGL_fill_rect(50 + i, 0.6f, 0, 40.0f * float(i), 800, 25);
    }
    OGL_draw_line(41, 0.8f, 5, 5, 790, 590);
}

// What moves: a translucent bar over part of the layer.
void draw_top()
{
    OGL_fill_rect(45, 0.3f, 200, 150, 300, 200);
}

// The layer from its texture when kept under `key`, else drawn and kept;
// true when it was shown.
bool layer(uint64_t key)
{
    if (OGL_layer_show(key))
        return true;
    draw_layer();
    OGL_layer_keep(key);
    return false;
}

// The back buffer, red, green, blue and alpha, once the frame so far has run.
std::vector<unsigned char> back_buffer()
{
    OGL_frame_flush();
    std::vector<unsigned char> px(size_t(OGL_screen.window_width) * OGL_screen.window_height * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, OGL_screen.window_width, OGL_screen.window_height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

TEST_F(StillLayer, ShownLayerIsThePictureDrawn)
{
    const uint64_t kept = OGL_layer_kept_count();
    EXPECT_FALSE(layer(7));
    EXPECT_EQ(OGL_layer_kept_count(), kept + 1);
    draw_top();
    const std::vector<unsigned char> drawn = back_buffer();
    OGL_swap_buffers();
    EXPECT_TRUE(layer(7));
    draw_top();
    EXPECT_TRUE(back_buffer() == drawn) << "every pixel as the layer's own drawing left it";
    OGL_swap_buffers();
    EXPECT_EQ(OGL_layer_kept_count(), kept + 1);
    // Frames that draw the layer from its texture and nothing new are dropped.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(layer(7));
        draw_top();
        OGL_swap_buffers();
    }
    const OGL_frame_counts before = OGL_frame_counted();
    EXPECT_TRUE(layer(7));
    draw_top();
    OGL_swap_buffers();
    EXPECT_EQ(OGL_frame_counted().dropped, before.dropped + 1);
}

TEST_F(StillLayer, ChangesDrawItAfresh)
{
    const auto kept_again = [](auto change) {
        EXPECT_TRUE(layer(1) || layer(1));
        OGL_swap_buffers();
        change();
        const uint64_t kept = OGL_layer_kept_count();
        const bool shown = layer(1);
        OGL_swap_buffers();
        return !shown && OGL_layer_kept_count() == kept + 1;
    };
    EXPECT_FALSE(layer(1)) << "a new window's context keeps it afresh";
    OGL_swap_buffers();
    EXPECT_FALSE(layer(2)) << "another key";
    OGL_swap_buffers();
    EXPECT_FALSE(layer(1)) << "the layer kept last";
    OGL_swap_buffers();
    EXPECT_TRUE(kept_again(OGL_layer_stale));
    EXPECT_TRUE(kept_again(OGL_recover_state));
    EXPECT_TRUE(kept_again(OGL_layer_forget)) << "a new context";
    const int width = OGL_screen.window_width;
    EXPECT_TRUE(layer(1));
    OGL_swap_buffers();
    OGL_screen.window_width = width - 100;
    EXPECT_FALSE(layer(1)) << "a narrower window";
    OGL_screen.window_width = width;
    OGL_swap_buffers();
}

TEST_F(StillLayer, SwitchesKeepNothing)
{
    const uint64_t kept = OGL_layer_kept_count();
    setenv("VOLNAIR_BACK_LAYER", "0", 1);
    EXPECT_FALSE(layer(3));
    OGL_swap_buffers();
    EXPECT_FALSE(layer(3));
    OGL_swap_buffers();
    unsetenv("VOLNAIR_BACK_LAYER");
    EXPECT_EQ(OGL_layer_kept_count(), kept);
    EXPECT_FALSE(layer(3));
    OGL_swap_buffers();
    EXPECT_EQ(OGL_layer_kept_count(), kept + 1);
    OGL_frame_skip_stop();
    EXPECT_FALSE(layer(3)) << "kept, but the skip is off";
    EXPECT_FALSE(layer(3));
    EXPECT_EQ(OGL_layer_kept_count(), kept + 1);
    OGL_swap_buffers();
}

}   // namespace
