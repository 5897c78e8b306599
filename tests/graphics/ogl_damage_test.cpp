// Where two recorded frames differ: each drawing's box in window pixels
// under the view the record sets, and the boxes a change marks: only the
// drawings that changed or that a changed state reaches, an inserted or a
// removed drawing alone, nothing for a state set again to what it was, the
// whole window for a changed clear; boxes close together are merged.
#include "graphics/ogl_damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/ogl_gl.h"
#include "graphics/ogl_record.h"
#include "tests/support/record_fixture.h"

namespace {

const OGL_box window{0, 0, 800, 600};

void bar(float x, float y, float w, float h)
{
    OGL_gl_begin(GL_QUADS);
    OGL_gl_vertex(x, y);
    OGL_gl_vertex(x + w, y);
    OGL_gl_vertex(x + w, y + h);
    OGL_gl_vertex(x, y + h);
    OGL_gl_end();
}

void color(float r)
{
    const float rgba[4] = {r, 0, 0, 1};
    OGL_gl_color(rgba);
}

std::vector<OGL_drawing> scanned(const std::vector<uint32_t>& words, OGL_state_slots slots = {})
{
    std::vector<OGL_drawing> out;
    EXPECT_TRUE(OGL_damage_scan(words.data(), words.size(), ui_view(), window, slots, out));
    return out;
}

std::string text(const OGL_box& b)
{
    return "[" + std::to_string(b.x0) + " " + std::to_string(b.y0) + " " + std::to_string(b.x1) + " " +
           std::to_string(b.y1) + "]";
}

std::string text(const std::vector<OGL_box>& boxes)
{
    std::string s;
    for (const OGL_box& b : boxes)
        s += text(b);
    return s;
}

// `b` holds `want` and reaches at most a pixel past it (the float sums of
// the view may land a hair either side of a whole pixel).
::testing::AssertionResult about(const OGL_box& b, const OGL_box& want)
{
    const bool holds = b.x0 <= want.x0 && b.y0 <= want.y0 && b.x1 >= want.x1 && b.y1 >= want.y1;
    const bool tight = b.x0 >= want.x0 - 1 && b.y0 >= want.y0 - 1 && b.x1 <= want.x1 + 1 && b.y1 <= want.y1 + 1;
    if (holds && tight)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text(b) << " for " << text(want);
}

::testing::AssertionResult about(const std::vector<OGL_box>& boxes, const std::vector<OGL_box>& want)
{
    if (boxes.size() != want.size())
        return ::testing::AssertionFailure() << text(boxes) << " for " << text(want);
    for (size_t i = 0; i < want.size(); ++i)
        if (auto r = about(boxes[i], want[i]); !r)
            return r;
    return ::testing::AssertionSuccess();
}

TEST(DamageScan, EachDrawingHasTheBoxItCanPaint)
{
    const float glyphs[] = {0, 0, 300, 300, 1, 0, 310, 300, 1, 1, 310, 312, 0, 1, 300, 312,
                            0, 0, 320, 290, 1, 0, 330, 290, 1, 1, 330, 302, 0, 1, 320, 302};
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 50, -20, 0, 1};
    const auto words = recorded([&] {
        OGL_gl_clear(GL_COLOR_BUFFER_BIT);
        bar(100, 100, 100, 50);
        OGL_gl_quad_array(glyphs, sizeof glyphs / sizeof glyphs[0]);
        OGL_gl_matrix_mode(GL_MODELVIEW);
        OGL_gl_load_matrix(moved);
        bar(100, 100, 100, 50);
        OGL_gl_load_identity();
        bar(-500, 580, 2000, 100);   // past the window's edges
        OGL_gl_switch(GL_SCISSOR_TEST, true);
        OGL_gl_scissor(10, 20, 30, 40);
        OGL_gl_clear(GL_COLOR_BUFFER_BIT);
    });
    const auto d = scanned(words);
    ASSERT_EQ(d.size(), 6u);
    EXPECT_EQ(text(d[0].box), text(window)) << "a clear without a scissor";
    EXPECT_TRUE(about(d[1].box, {98, 98, 202, 152}));
    EXPECT_TRUE(about(d[2].box, {298, 288, 332, 314})) << "the glyph quads";
    EXPECT_TRUE(about(d[3].box, {148, 78, 252, 132})) << "under the moved modelview";
    EXPECT_TRUE(about(d[4].box, {0, 578, 800, 600})) << "cut to the window";
    EXPECT_EQ(text(d[5].box), "[10 20 40 60]") << "a clear fills its scissor box";

    const std::vector<uint32_t> cut(words.begin(), words.begin() + 5);   // ends inside the first bar
    OGL_state_slots slots;
    std::vector<OGL_drawing> out;
    EXPECT_FALSE(OGL_damage_scan(cut.data(), cut.size(), ui_view(), window, slots, out));
}

// The scene: the window cleared, two bars in one colour, a third in
// another, and the changes a later frame makes to it.
struct scene {
    float a_width = 100, a_x = 100;
    float first_color = 0.5f;
    bool reset_color = false;   // the colour set again before B, as after forgotten caches
    bool recolor_b = false;     // B in a colour of its own
    bool insert_c = false, drop_a = false;
    float clear_red = 0.25f;

    void draw() const
    {
        const float clear[4] = {clear_red, 0, 0, 1};
        OGL_gl_clear_color(clear);
        OGL_gl_clear(GL_COLOR_BUFFER_BIT);
        color(first_color);
        if (!drop_a)
            bar(a_x, 100, a_width, 50);
        if (insert_c)
            bar(300, 200, 40, 40);
        if (reset_color)
            color(first_color);
        if (recolor_b)
            color(0.5f);
        bar(500, 400, 100, 50);
        color(0.9f);
        bar(100, 500, 50, 20);
    }
};

TEST(DamageBoxes, OnlyWhatChangedIsMarked)
{
    const struct {
        const char* what;
        std::function<void(scene&)> change;
        bool part;
        std::vector<OGL_box> boxes;
    } cases[] = {
        {"nothing", [](scene&) {}, true, {}},
        {"a state set again to what it was", [](scene& s) { s.reset_color = true; }, true, {}},
        {"A wider", [](scene& s) { s.a_width = 110; }, true, {{98, 98, 212, 152}}},
        {"A moved far", [](scene& s) { s.a_x = 600; }, true, {{98, 98, 202, 152}, {598, 98, 702, 152}}},
        {"the colour A and B share", [](scene& s) { s.first_color = 0.6f; }, true,
         {{98, 98, 202, 152}, {498, 398, 602, 452}}},
        {"A's colour, B's set again", [](scene& s) { s.first_color = 0.6f; s.recolor_b = true; }, true,
         {{98, 98, 202, 152}}},
        {"C inserted", [](scene& s) { s.insert_c = true; }, true, {{298, 198, 342, 242}}},
        {"A taken out", [](scene& s) { s.drop_a = true; }, true, {{98, 98, 202, 152}}},
        {"the clear's colour", [](scene& s) { s.clear_red = 0.3f; }, false, {{0, 0, 800, 600}}},
    };
    const scene base;
    const auto was = scanned(recorded([&] { base.draw(); }));
    for (const auto& c : cases) {
        scene now;
        c.change(now);
        std::vector<OGL_box> boxes;
        EXPECT_EQ(OGL_damage_boxes(was, scanned(recorded([&] { now.draw(); })), window, boxes), c.part) << c.what;
        EXPECT_TRUE(about(boxes, c.boxes)) << c.what;
    }
}

// Drawings that hash alike paint alike only in the same state: the slots
// carried from the record before count, so the same words after a
// different colour left by the last frame are a change.
TEST(DamageBoxes, StateLeftByTheLastRecordCounts)
{
    const auto words = recorded([] { bar(100, 100, 100, 50); });   // no colour of its own
    const auto left_by = [](float red) {
        OGL_state_slots slots;
        const auto before = recorded([=] { color(red); });
        std::vector<OGL_drawing> none;
        EXPECT_TRUE(OGL_damage_scan(before.data(), before.size(), ui_view(), window, slots, none));
        return slots;
    };
    std::vector<OGL_box> boxes;
    EXPECT_TRUE(OGL_damage_boxes(scanned(words, left_by(1.0f)), scanned(words, left_by(0.2f)), window, boxes));
    EXPECT_TRUE(about(boxes, {{98, 98, 202, 152}}));
    EXPECT_TRUE(OGL_damage_boxes(scanned(words, left_by(1.0f)), scanned(words, left_by(1.0f)), window, boxes));
    EXPECT_TRUE(boxes.empty());
}

// Boxes close together become one; boxes of half the window or more are
// drawn whole.
TEST(DamageBoxes, NearBoxesAreMergedAndLargeOnesDrawnWhole)
{
    const auto rows = [](int count, float width, float gap) {
        return recorded([=] {
            for (int i = 0; i < count; ++i)
                bar(10, 10 + float(i) * gap, width, 10);
        });
    };
    std::vector<OGL_box> boxes;
    EXPECT_TRUE(OGL_damage_boxes(scanned(rows(3, 100, 16)), scanned(rows(3, 120, 16)), window, boxes));
    EXPECT_TRUE(about(boxes, {{8, 8, 132, 54}})) << "three lines one under the other";
    EXPECT_FALSE(OGL_damage_boxes(scanned(rows(8, 700, 70)), scanned(rows(8, 720, 70)), window, boxes));
}

}   // namespace
