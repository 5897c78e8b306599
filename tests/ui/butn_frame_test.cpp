// Frame geometry, label splitting and label lines.
#include "ui/butn_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ButnFrame, BarWidthIsRoundedEvenAndWidened)
{
    const struct {
        int kind;
        float x, width;
        float left, right;
    } cases[] = {
        {2, 100.4f, 101, 49, 151},    // x to 100, width to 102
        {2, 100.5f, 60, 71, 131},     // halves away from zero
        {9, 0, 100, -52, 52},         // a text field is 4 wider
        {10, 0, 100, -52, 52},
    };
    for (const auto& c : cases) {
        std::vector<BTN_quad> q;
        ASSERT_TRUE(BTN_frame1_quads(c.kind, c.x, 50, c.width, q));
        EXPECT_FLOAT_EQ(q.front().x0, c.left) << c.kind << " " << c.width;
        EXPECT_FLOAT_EQ(q.back().x1, c.right) << c.kind << " " << c.width;
    }
    std::vector<BTN_quad> q;
    for (int bad : {6, -1, 14})
        EXPECT_FALSE(BTN_frame1_quads(bad, 0, 0, 50, q)) << bad;
}

TEST(ButnFrame, BarPiecesAndTheirCut)
{
    std::vector<BTN_quad> q;
    ASSERT_TRUE(BTN_frame1_quads(2, 30, 50, 60, q));   // left edge at 0
    ASSERT_EQ(q.size(), 4u);
    const float xs[][2] = {{0, 10}, {10, 42}, {42, 50}, {50, 60}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q[i].x0, xs[i][0]) << i;
        EXPECT_FLOAT_EQ(q[i].x1, xs[i][1]) << i;
        EXPECT_FLOAT_EQ(q[i].y0, 37);                 // cell height 26 centred on y
        EXPECT_FLOAT_EQ(q[i].y1, 63);
        EXPECT_FLOAT_EQ(q[i].v0, 486);
        EXPECT_FLOAT_EQ(q[i].v1, 512);
    }
    EXPECT_FLOAT_EQ(q[0].u0, 304);
    EXPECT_FLOAT_EQ(q[1].u1, 304 + 42);
    EXPECT_FLOAT_EQ(q[2].u1, 304 + 10 + 8.0f * 32 / 42);   // interpolated over width - cap
    EXPECT_FLOAT_EQ(q[3].u1, 304 + 52);

    ASSERT_TRUE(BTN_frame1_quads(2, 26, 50, 52, q));
    ASSERT_EQ(q.size(), 4u);
    EXPECT_FLOAT_EQ(q[2].x0, q[2].x1);                     // the second middle piece is empty

    ASSERT_TRUE(BTN_frame1_quads(0, 0, 50, 100, q));
    EXPECT_FLOAT_EQ(q[0].y0, 50 - 3 - 13);                 // the menu bar sits 3 lower
}

TEST(ButnFrame, BoxCoversTheRectangleAndItsMargins)
{
    std::vector<BTN_quad> q;
    ASSERT_TRUE(BTN_frame2_quads(16, 10, 10, 200, 100, q));
    float l = 1e9f, b = 1e9f, r = -1e9f, t = -1e9f;
    for (const BTN_quad& p : q) {
        l = std::min(l, p.x0), b = std::min(b, p.y0);
        r = std::max(r, p.x1), t = std::max(t, p.y1);
        EXPECT_GE(p.u0, 203.0f);
        EXPECT_LE(p.u1, 303.0f);
        EXPECT_GE(p.v0, 358.0f);
        EXPECT_LE(p.v1, 458.0f);
    }
    EXPECT_FLOAT_EQ(l, 1);
    EXPECT_FLOAT_EQ(b, -4);
    EXPECT_FLOAT_EQ(r, 219);
    EXPECT_FLOAT_EQ(t, 114);
    // 218 x 118, caps 35 across and 30 up: 4 + 1 middle columns, 1 + 1 rows.
    EXPECT_EQ(q.size(), 7u * 4u);
    EXPECT_FALSE(BTN_frame2_quads(13, 0, 0, 10, 10, q));
    EXPECT_FALSE(BTN_frame2_quads(24, 0, 0, 10, 10, q));
}

TEST(ButnFrame, SplitLabel)
{
    const struct {
        const char* label;
        const char* left;
        const char* right;
        const char* help;
    } cases[] = {
        {"Name | left side {Help text", "Name", "left side", "Help text"},
        {"Plain", "Plain", "", ""},
        {"A|B|C", "A|B", "C", ""},
        {"Only {help", "Only", "", "help"},
        {"a  |  b", "a ", " b", ""},   // one blank on each side goes
        {"x{a{b", "x{a", "", "b"},
        {"", "", "", ""},
        {"|", "", "", ""},
    };
    for (const auto& c : cases) {
        std::string l, r, h;
        BTN_split_label(c.label, l, r, h);
        EXPECT_EQ(l, c.left) << c.label;
        EXPECT_EQ(r, c.right) << c.label;
        EXPECT_EQ(h, c.help) << c.label;
    }
}

TEST(ButnFrame, LabelLines)
{
    const struct {
        const char* label;
        int mode;
        const char* line1;
        const char* line2;
        float lift;
    } cases[] = {
        {"Destination folder", 0, "Destination", "folder", 5},
        {"-Destination folder", 0, "Destination folder", "", 0},
        {"Installation-Path", 2, "Installation-", "Path", 5},
        {"Twelve bytes", 0, "Twelve bytes", "", 0},      // exactly 12: never split
        {"Destination folder", 1, "Destination folder", "", 0},
        {"Longlonglonglong", 0, "Longlonglonglong", "", 0},   // nowhere to break
        {"A very/longer", 0, "A very/", "longer", 5},
        {"ab cdefghijklmn", 0, "ab", "cdefghijklmn", 5},
        {"abcdefghijklmn z", 0, "abcdefghijklmn z", "", 0},   // the break would leave 1 byte
    };
    for (const auto& c : cases) {
        std::string a, b;
        EXPECT_EQ(BTN_label_lines(c.label, c.mode, a, b), c.lift) << c.label;
        EXPECT_EQ(a, c.line1) << c.label;
        EXPECT_EQ(b, c.line2) << c.label;
    }
}

}   // namespace
