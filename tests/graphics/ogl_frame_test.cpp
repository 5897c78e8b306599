// The frame skip under Xvfb: a frame equal to the one on the screen is
// dropped and leaves the screen as it was; any change of what was drawn (a
// size, a colour, a texture drawn) is presented in that frame; a texture
// uploaded in a frame that draws as the last one did is presented and its
// pixels are there for later frames; a flush runs the record first; the
// record keeps its room; the switch turns the skip off.
#include "graphics/ogl_frame.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "graphics/color_table.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_record.h"
#include "graphics/ogl_recover.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_view.h"
#include "graphics/tman.h"
#include "platform/plat_input.h"
#include "tests/support/gl_window.h"
#include "tests/support/tex_fixture.h"
#include "tests/support/x_client.h"

namespace {

unsigned long g_window = 0;   // this test's window on the X server

struct FrameSkip : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(tex.ok()) << tex.why();
        saved = COLOR_table;
        COLOR_table.rgb[50][0] = COLOR_table.rgb[50][1] = COLOR_table.rgb[50][2] = 1.0f;   // white text
        OGL_frame_skip_start();
        ASSERT_TRUE(OGL_frame_skipping());
        g_window = x_find_window("V-System", 5000);
        ASSERT_NE(g_window, 0u);
    }
    void TearDown() override
    {
        OGL_frame_skip_stop();
        COLOR_table = saved;
    }
    TexTestWindow tex;
    COLOR_table_rec saved;
};

// One frame: the window filled, a bar `width` wide in colour 10, then
// `more`; true when the frame end presented it.
template <class More>
bool frame(float width, More more)
{
    const uint64_t before = OGL_frame_counted().presented;
    OGL_fill_window();
    OGL_fill_rect(COLOR_mid_green, 1.0f, 100, 100, width, 50);
    more();
    OGL_swap_buffers();
    return OGL_frame_counted().presented > before;
}
bool frame(float width)
{
    return frame(width, [] {});
}

// Frames of `more` until one is dropped (text shows its ink from its second
// frame on, once the glyph cache has rows); false when none is.
template <class More>
bool settles(More more)
{
    for (int i = 0; i < 4; ++i)
        if (!frame(100, more))
            return true;
    return false;
}

// What the window shows at (x, y), y up from the bottom, read from the X
// server as a user sees it.
GlPixel shown(int x, int y)
{
    GlPixel p{-1, -1, -1};
    EXPECT_TRUE(x_window_pixel(g_window, x, 599 - y, p.r, p.g, p.b));
    return p;
}

bool same(GlPixel a, GlPixel b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST_F(FrameSkip, EqualFramesAreDroppedAndChangesPresented)
{
    EXPECT_TRUE(frame(100)) << "the first frame";
    const GlPixel back = shown(200, 120), bar = shown(150, 120);
    ASSERT_FALSE(same(back, bar));
    EXPECT_FALSE(frame(100));
    EXPECT_FALSE(frame(100));
    EXPECT_TRUE(same(shown(150, 120), bar)) << "the screen keeps the last picture";
    EXPECT_TRUE(frame(101)) << "one pixel wider";
    EXPECT_TRUE(same(shown(200, 120), bar));
    EXPECT_FALSE(frame(101));
    COLOR_table.rgb[10][1] = 1.0f - COLOR_table.rgb[10][1];   // a colour that pulses
    EXPECT_TRUE(frame(101));
    EXPECT_FALSE(same(shown(150, 120), bar));
    EXPECT_FALSE(frame(101));
    const OGL_frame_counts n = OGL_frame_counted();
    EXPECT_EQ(n.presented, 3u);
    EXPECT_EQ(n.dropped, 4u);
}

// The glyph cache's upload runs in a frame that draws as the last one did
// (its new glyph was only measured so far); the glyph drawn later shows.
TEST_F(FrameSkip, UploadsArePresentedAndKept)
{
    const auto text = [] {
        FONT_draw_string(COLOR_field_text, 300, 300, "ab", FONT_no_wrap, FONT_style_regular, FONT_align_left);
    };
    ASSERT_TRUE(settles(text));
    FONT_string_width("W");   // renders the glyph into the cache, not yet uploaded
    EXPECT_TRUE(frame(100, text)) << "the upload made the frame";
    ASSERT_TRUE(settles(text));
    const auto both = [] {
        FONT_draw_string(COLOR_field_text, 300, 300, "ab", FONT_no_wrap, FONT_style_regular, FONT_align_left);
        FONT_draw_string(COLOR_field_text, 300, 400, "WWWW", FONT_no_wrap, FONT_style_regular, FONT_align_left);
    };
    EXPECT_TRUE(frame(100, both));
    EXPECT_FALSE(frame(100, both)) << "no upload left";
    const GlPixel back = shown(200, 120);
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(x_window_rect(g_window, 300, 600 - 415, 40, 20, rgb));
    int ink = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        ink += same(GlPixel{rgb[i], rgb[i + 1], rgb[i + 2]}, back) ? 0 : 1;
    EXPECT_GT(ink, 20) << "the W glyphs show";
}

// The state and binding caches after a dropped frame: the next presented
// frame draws a textured quad and a flat bar as the skip off draws them.
TEST_F(FrameSkip, DroppedFramesLeaveTheCachesTrue)
{
    const auto text = [] {
        FONT_draw_string(COLOR_field_text, 300, 300, "abc", FONT_no_wrap, FONT_style_regular, FONT_align_left);
    };
    ASSERT_TRUE(settles(text));
    EXPECT_FALSE(frame(100, text));
    EXPECT_TRUE(frame(120, text));
    const GlPixel bar = shown(210, 120), glyph_row = shown(305, 305);
    OGL_frame_skip_stop();
    EXPECT_TRUE(frame(120, text));
    EXPECT_TRUE(same(shown(210, 120), bar));
    EXPECT_TRUE(same(shown(305, 305), glyph_row));
}

// What was recorded before a flush runs before what follows it, which goes
// to GL at once: the picture is the one the skip off draws. A primitive left
// open in the record is closed by the state recovery.
TEST_F(FrameSkip, FlushRunsTheRecordFirst)
{
    COLOR_table.rgb[20][0] = 0.0f;
    COLOR_table.rgb[20][1] = 0.5f;
    COLOR_table.rgb[20][2] = 1.0f;
    const auto over = [] {
        OGL_frame_flush();
        OGL_fill_rect(COLOR_light_grey, 1.0f, 120, 100, 40, 50);
    };
    ASSERT_TRUE(frame(100, over));
    const GlPixel under = shown(180, 120), top = shown(140, 120);
    EXPECT_FALSE(same(under, top));
    EXPECT_TRUE(frame(100, over)) << "a flushed frame is presented";
    OGL_frame_skip_stop();
    EXPECT_TRUE(frame(100, [] { OGL_fill_rect(COLOR_light_grey, 1.0f, 120, 100, 40, 50); }));
    EXPECT_TRUE(same(shown(180, 120), under));
    EXPECT_TRUE(same(shown(140, 120), top));
    OGL_frame_skip_start();
    EXPECT_TRUE(frame(100, [] {
        OGL_gl_begin(GL_QUADS);
        OGL_recover_state();
        OGL_forget_state_cache();
        OGL_fill_rect(COLOR_light_grey, 1.0f, 120, 100, 40, 50);
    }));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(same(shown(140, 120), top));
}

// A dropped frame costs no allocation: the record keeps its room from frame
// to frame and is empty at each frame's start.
TEST_F(FrameSkip, TheRecordKeepsItsRoom)
{
    const auto text = [] {
        FONT_draw_string(COLOR_field_text, 300, 300, "abc", FONT_no_wrap, FONT_style_regular, FONT_align_left);
    };
    ASSERT_TRUE(settles(text));
    EXPECT_FALSE(frame(100, text));
    const size_t room = OGL_record_words.capacity();
    EXPECT_GT(room, 0u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(OGL_record_words.empty());
        EXPECT_FALSE(frame(100, text));
        EXPECT_EQ(OGL_record_words.capacity(), room);
    }
}

// The whole window as a user sees it, read from the X server.
std::vector<unsigned char> screen()
{
    std::vector<unsigned char> rgb;
    EXPECT_TRUE(x_window_rect(g_window, 0, 0, 800, 600, rgb));
    return rgb;
}

int pixels_apart(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int n = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) / 3;
}

// A frame that changes only some drawings is drawn and shown in part, and
// leaves the window as the same frame drawn whole leaves it: a bar grown, a
// text changed, a bar put in before others (the drawings no longer pair by
// place), a colour two bars share, and two changes far apart (two boxes,
// GL's state kept between their runs).
TEST_F(FrameSkip, FramesShownInPartLookAsWholeFrames)
{
    struct look {
        float width = 100;
        const char* text = "12 KB";
        bool extra = false;
        float shared_green = 0.5f;
    };
    const auto scene = [](const look& l) {
        return [l] {
            COLOR_table.rgb[21][1] = l.shared_green;
            FONT_draw_string(COLOR_field_text, 300, 300, l.text, FONT_no_wrap, FONT_style_regular, FONT_align_left);
            if (l.extra)
                OGL_fill_rect(COLOR_light_grey, 1.0f, 400, 200, 40, 40);
            OGL_fill_rect(COLOR_brick_red, 1.0f, 600, 500, 40, 30);
            OGL_fill_rect(COLOR_brick_red, 0.5f, 620, 480, 40, 30);
        };
    };
    COLOR_table.rgb[20][0] = 0.0f;
    COLOR_table.rgb[20][2] = 1.0f;
    COLOR_table.rgb[21][0] = 1.0f;
    const look base;
    const struct {
        const char* what;
        look now;
    } cases[] = {
        {"a bar grown", {140}},
        {"a text changed", {100, "21 KB"}},
        {"a bar put in", {100, "12 KB", true}},
        {"a shared colour", {100, "12 KB", false, 0.9f}},
        {"two changes far apart", {140, "12 KB", false, 0.9f}},
    };
    for (const auto& c : cases) {
        OGL_frame_skip_start();
        ASSERT_TRUE(settles(scene(base))) << c.what;
        // The first change after the start is drawn whole: the state the
        // start's frame left is known from the second frame on.
        EXPECT_TRUE(frame(101, scene(base)));
        ASSERT_TRUE(settles(scene(base))) << c.what;
        const uint64_t parts = OGL_frame_counted().parts;
        EXPECT_TRUE(frame(c.now.width, scene(c.now))) << c.what;
        EXPECT_EQ(OGL_frame_counted().parts, parts + 1) << c.what << ": shown in part";
        const auto in_part = screen();
        OGL_frame_skip_stop();
        EXPECT_TRUE(frame(c.now.width, scene(c.now)));
        EXPECT_EQ(pixels_apart(in_part, screen()), 0) << c.what;
    }
}

// Random frames: drawings of every kind from a table, textures uploaded in
// the middle of a frame, quads drawn with a reference of 0 (with whatever
// texture the frames before left bound). A few frames a seed, each again
// and again in a random order.
enum class piece { bar, line, quad, quad_bound, text, clip, unclip, upload };
const piece pieces[] = {piece::bar,  piece::line, piece::quad,   piece::quad_bound,
                        piece::text, piece::clip, piece::unclip, piece::upload};
const TMAN_ref random_textures[] = {70, 71};
const char* const random_texts[] = {"ab", "12 KB", "Wq", "xyz"};

struct step {
    piece what;
    int which;      // texture, colour or text
    float x, y, w, h;
    unsigned char rgb[3];   // an upload's colour
};
using random_frame = std::vector<step>;

random_frame random_frame_of(std::mt19937& rng)
{
    const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    random_frame f(size_t(2 + pick(5)));
    for (step& s : f) {
        s.what = pieces[pick(int(std::size(pieces)))];
        s.which = pick(2);
        s.x = float(pick(700));
        s.y = float(pick(500));
        s.w = float(10 + pick(200));
        s.h = float(10 + pick(150));
        for (unsigned char& c : s.rgb)
            c = static_cast<unsigned char>(pick(256));
    }
    return f;
}

// One colour: which texture a quad shows does not hang on where the
// rasteriser puts a texel's edge (the software renderer rounds texture
// coordinates one way or the other on an edge when a scissor changes).
void load_random_texture(TMAN_ref ref, const unsigned char rgb[3])
{
    TMAN_scratch_width = TMAN_scratch_height = 8;
    for (int i = 0; i < 64; ++i)
        for (int c = 0; c < 3; ++c)
            TMAN_scratch_pixels[3 * i + c] = rgb[c];
    ASSERT_EQ(TMAN_load(4, ref, 0x241, 2, "scratch_array-random"), ref);
}

void draw_step(const step& s)
{
    const float c[4][4] = {
        {s.x, s.y, 0, 0}, {s.x, s.y + s.h, 0, 1}, {s.x + s.w, s.y + s.h, 1, 1}, {s.x + s.w, s.y, 1, 0}};
    switch (s.what) {
    case piece::bar: OGL_fill_rect(COLOR_id(COLOR_bevel_light + s.which), 0.75f, s.x, s.y, s.w, s.h); break;
    case piece::line: OGL_draw_line(COLOR_id(COLOR_bevel_light + s.which), 1.0f, s.x, s.y, s.x + s.w, s.y + s.h); break;
    case piece::quad:
    case piece::quad_bound:
        OGL_draw_textured_quad(s.what == piece::quad ? random_textures[s.which] : 0, COLOR_id(50), 1.0f, c, 1,
                               OGL_alpha_none, GL_MODULATE);
        break;
    case piece::text:
        FONT_draw_string(COLOR_field_text, s.x, s.y, random_texts[(s.which + int(s.x)) % 4], FONT_no_wrap,
                         FONT_style_regular, FONT_align_left);
        break;
    case piece::clip: OGL_set_scissor(s.x / 2, s.y / 2, s.w * 3, s.h * 3); break;
    case piece::unclip: OGL_clear_scissor(); break;
    case piece::upload: load_random_texture(random_textures[s.which], s.rgb); break;
    }
}

// The screens after each of `frames`, from the same start: the textures'
// first images, the first one bound, no scissor.
std::vector<std::vector<unsigned char>> random_run(const std::vector<const random_frame*>& frames, bool skip)
{
    const unsigned char first[2][3] = {{200, 40, 40}, {40, 40, 200}};
    for (int i = 0; i < 2; ++i)
        load_random_texture(random_textures[i], first[i]);
    TMAN_bind(random_textures[0], 0, 0);
    OGL_clear_scissor();
    if (skip)
        OGL_frame_skip_start();
    std::vector<std::vector<unsigned char>> screens;
    for (const random_frame* f : frames) {
        // Unclipped: a frame paints every pixel, whatever the last one left.
        OGL_clear_scissor();
        OGL_fill_window();
        for (const step& s : *f)
            draw_step(s);
        OGL_swap_buffers();
        screens.push_back(screen());
    }
    OGL_frame_skip_stop();
    return screens;
}

// Each frame shown with the skip looks, pixel for pixel, as the same frame
// drawn whole and presented.
TEST_F(FrameSkip, RandomFramesLookAsWholeFrames)
{
    OGL_frame_skip_stop();
    COLOR_set(40, 0.9f, 0.6f, 0.1f);
    COLOR_set(41, 0.1f, 0.8f, 0.5f);
    int failed = 0;
    for (unsigned seed = 1; seed <= 40 && failed < 3; ++seed) {
        std::mt19937 rng(seed);
        const random_frame kinds[3] = {random_frame_of(rng), random_frame_of(rng), random_frame_of(rng)};
        std::vector<const random_frame*> frames;
        for (int i = 0; i < 10; ++i)
            frames.push_back(&kinds[rng() % 3]);
        const auto with_skip = random_run(frames, true);
        const auto whole = random_run(frames, false);
        for (size_t i = 0; i < frames.size(); ++i)
            if (const int n = pixels_apart(with_skip[i], whole[i]); n != 0) {
                ADD_FAILURE() << "seed " << seed << ", frame " << i << ": " << n << " pixels differ";
                ++failed;
                break;
            }
    }
    OGL_frame_skip_start();
}

int g_moves = 0;   // pointer moves the pump has handed on
void count_moves(const PLAT_message& m)
{
    g_moves += m.kind == PLAT_msg_mouse_move;
}

// Pumps the window's queue until `done` or a second has passed.
template <class Done>
bool pump_until(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!done() && std::chrono::steady_clock::now() < end) {
        PLAT_pump_messages(count_moves);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The pointer moved over the window to (x, y), its move taken from the queue.
::testing::AssertionResult pointer_to(int x, int y)
{
    g_moves = 0;
    const std::string command =
        "xdotool mousemove --window " + std::to_string(g_window) + " " + std::to_string(x) + " " + std::to_string(y);
    if (std::system(command.c_str()) != 0)
        return ::testing::AssertionFailure() << command << " failed";
    if (!pump_until([] { return g_moves > 0; }))
        return ::testing::AssertionFailure() << "the pointer's move did not reach the window";
    return ::testing::AssertionSuccess();
}

// The pointer moving over a still picture changes nothing drawn: the frame
// is dropped (its entering the window is a window event: that frame is
// presented). An expose, which loses what the window showed, is presented
// whole.
TEST_F(FrameSkip, InputShowsOnlyWhatItChanges)
{
    ASSERT_TRUE(pointer_to(300, 300));
    ASSERT_TRUE(settles([] {}));
    for (int x : {320, 340, 360}) {
        ASSERT_TRUE(pointer_to(x, 310));
        EXPECT_FALSE(frame(100)) << "a pointer moving over a still picture";
    }

    const uint64_t events = PLAT_event_count();
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XClearArea(d, g_window, 0, 0, 50, 50, True);
    XSync(d, False);
    XCloseDisplay(d);
    ASSERT_TRUE(pump_until([&] { return PLAT_event_count() != events; })) << "the expose came";
    const OGL_frame_counts before = OGL_frame_counted();
    EXPECT_TRUE(frame(100)) << "an exposed window is painted";
    EXPECT_EQ(OGL_frame_counted().parts, before.parts) << "whole";
}

TEST_F(FrameSkip, SwitchesTurnItOff)
{
    OGL_frame_skip_stop();
    ::setenv("VOLNAIR_FRAME_SKIP", "0", 1);
    OGL_frame_skip_start();
    EXPECT_FALSE(OGL_frame_skipping());
    ::unsetenv("VOLNAIR_FRAME_SKIP");
    EXPECT_TRUE(frame(100));
    EXPECT_TRUE(frame(100)) << "every frame presented";
    OGL_frame_skip_start();
    EXPECT_TRUE(OGL_frame_skipping());
}

}   // namespace
