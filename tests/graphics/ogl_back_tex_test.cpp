// The background picture's tiles under a real context.
#include "graphics/ogl_back_tex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>
#include <vector>

#include "graphics/frame_clock.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_screen.h"
#include "graphics/tex_obj.h"
#include "graphics/tman.h"
#include "tests/support/core_runtime.h"
#include "tests/support/tex_fixture.h"
#include "tests/support/image_fixture.h"

namespace {

struct BackTex : ::testing::Test {
    TexTestWindow window;
    void SetUp() override { ASSERT_TRUE(window.ok()) << window.why(); }
    void TearDown() override { OGL_screen.popup_type = 0; }
};

TEST_F(BackTex, NothingHappensOutsideStartUp)
{
    OGL_screen.popup_type = 0;
    OGL_back_tex_reset();
    OGL_back_tex_load();
    for (int ref = 397; ref <= 412; ++ref)
        EXPECT_EQ(TMAN_get_obj(ref), nullptr);
}

TEST_F(BackTex, TilesHoldTheirPartOfThePicture)
{
    core_in_temp_folder here;
    // A 1024 x 1024 picture (smaller than the coded 2048 x 2048): pixel
    // value from its 512-square quadrant, top row first in the file.
    image_png_spec s;
    s.width = s.height = 1024;
    s.pixels.resize(1024 * 1024 * 4);
    for (int row = 0; row < 1024; ++row)
        for (int x = 0; x < 1024; ++x) {
            unsigned char* p = &s.pixels[(static_cast<size_t>(row) * 1024 + x) * 4];
            const int bottom_row = 1023 - row;
            p[0] = static_cast<unsigned char>(x < 512 ? 50 : 200);
            p[1] = static_cast<unsigned char>(bottom_row < 512 ? 60 : 160);
            p[2] = 0;
            p[3] = 255;
        }
    s.gamma = 1.0 / 2.5;
    std::filesystem::create_directories("Resources/bitmaps");
    std::ofstream("Resources/bitmaps/intro.png", std::ios::binary) << image_png_bytes(s);
    OGL_screen.popup_type = -1;
    OGL_back_tex_load();
    const struct {
        int ref;
        int r, g, a;
    } tiles[] = {{397, 50, 60, 255}, {398, 200, 60, 255}, {401, 50, 160, 255}, {402, 200, 160, 255},
                 {399, 0, 0, 0}, {412, 0, 0, 0}};
    for (const auto& t : tiles) {
        ASSERT_TRUE(TMAN_is_loaded(t.ref)) << t.ref;
        TMAN_bind(t.ref, 0, 0);
        std::vector<unsigned char> px(512 * 512 * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        EXPECT_EQ(px[0], t.r) << t.ref;
        EXPECT_EQ(px[1], t.g) << t.ref;
        EXPECT_EQ(px[3], t.a) << t.ref;
        EXPECT_EQ(px[(511 * 512 + 511) * 4 + 0], t.r) << t.ref;
    }
}

// The interval the phase timer logs for a mark right after `load`, in
// microseconds, with an old previous mark: `load` starting at t0 is given
// every microsecond that passed since t0 as `since_start`.
double phase_after(const std::function<void()>& load, double& since_start)
{
    FRAME_phase_timing = 1;
    FRAME_phase_mark("before", 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint64_t t0 = FRAME_microseconds();
    load();
    core_log_capture log;
    FRAME_phase_mark("after", 0);
    since_start = static_cast<double>(FRAME_microseconds() - t0);
    FRAME_phase_timing = 0;
    const std::string text = log.text();
    const size_t at = text.find("after | ");
    return at == std::string::npos ? -1 : std::stod(text.substr(at + 8)) * 10;
}

TEST_F(BackTex, PhaseTimerMeasuresFromTheEndOfTheCoding)
{
    core_in_temp_folder here;
    image_png_spec s;
    s.width = s.height = 64;
    s.pixels.assign(64 * 64 * 4, 90);
    std::filesystem::create_directories("Resources/bitmaps");
    std::ofstream("Resources/bitmaps/intro.png", std::ios::binary) << image_png_bytes(s);
    double since_start = 0;
    OGL_screen.popup_type = -1;
    const double loaded = phase_after(OGL_back_tex_load, since_start);
    ASSERT_NE(loaded, -1) << "no phase line after the load";
    // The load restarts the interval once its picture is coded, so what is
    // logged holds the tile uploads only, never the whole load since t0.
    EXPECT_LT(loaded, since_start) << "the load set the previous mark after its coding";
    ASSERT_TRUE(TMAN_is_loaded(397));
    OGL_screen.popup_type = 0;
    const double idle = phase_after(OGL_back_tex_load, since_start);
    EXPECT_GE(idle, 50000) << "nothing loaded: the mark stays";
}

// Before any GL call, so without a window.
TEST(BackTexNotice, MissingPictureEndsTheProgram)
{
    core_in_temp_folder here;
    std::vector<unsigned char> scratch(TMAN_scratch_bytes + 16);
    TMAN_scratch_pixels = scratch.data();
    OGL_screen.popup_type = -1;
    EXPECT_EXIT(OGL_back_tex_load(), ::testing::ExitedWithCode(1), "Trying to load a texture that you do not have!");
}

}  // namespace
