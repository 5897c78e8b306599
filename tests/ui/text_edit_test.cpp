// The text-editing engine through a one-unit-a-character owner.
#include "ui/text_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/edit_owner.h"

namespace {

using lines_t = std::vector<std::string>;

TEST(TextEdit, LayoutWrapsAtWordsAndBreaks)
{
    const struct {
        const char* text;
        float width;
        lines_t lines;
    } cases[] = {
        {"", 10, {""}},
        {"ab cd", 4, {"ab ", "cd"}},                 // the space hangs on the first line
        {"ab cd", 5, {"ab cd"}},
        {"ab   cd", 3, {"ab   ", "cd"}},             // white space never breaks
        {"ab\ncd", 10, {"ab\n", "cd"}},
        {"ab \ncd", 10, {"ab \n", "cd"}},
        {"ab\r\ncd", 10, {"ab\r", "\n", "cd"}},        // CR LF: the LF is a line of its own
        {"ab\n", 10, {"ab\n"}},                      // no empty line after a final break
        {"abcdef", 0.5f, {"a", "b", "c", "d", "e", "f"}},
        {"abcdef", 2.5f, {"a", "b", "c", "d", "ef"}},   // until the rest fits
        {"x abcd", 2.5f, {"x ", "a", "b", "cd"}},
        // A word wider than the box is cut a character a line, never inside one.
        {"\xC3\xA9\xC3\xA9\xD0\xB6", 0.5f, {"\xC3\xA9", "\xC3\xA9", "\xD0\xB6"}},
    };
    for (const auto& c : cases) {
        edit_owner o(c.text, c.width);
        EXPECT_EQ(o.lines(), c.lines) << '"' << c.text << "\" at " << c.width;
        EXPECT_EQ(o.height, 11.0f * c.lines.size()) << c.text;
    }
}

// A word far wider than the box is laid out a character a line until the
// rest of it fits, with work linear in its length: each byte is measured a
// few times, however long the word (a paste without a blank).
TEST(TextEdit, LongWordLayoutIsLinearInItsLength)
{
    for (const size_t n : {1000u, 100000u}) {
        edit_owner o(std::string(n, 'x') + " ab", 10);
        const lines_t lines = o.lines();
        ASSERT_EQ(lines.size(), n - 10 + 2) << n;
        EXPECT_EQ(lines[0], "x");
        EXPECT_EQ(lines[n - 11], "x");
        EXPECT_EQ(lines[n - 10], std::string(10, 'x') + " ");   // the rest that fits, and the blank
        EXPECT_EQ(lines.back(), "ab");
        EXPECT_LE(o.measured, static_cast<long long>(3 * n)) << n;

        // An edit lays it out again at the same cost.
        o.measured = 0;
        o.select(0, 0);
        EDIT_insert_text(o.state, 2, "yy", 0);
        EXPECT_EQ(o.lines().size(), n - 10 + 4) << n;
        EXPECT_LE(o.measured, static_cast<long long>(3 * n)) << n;
    }
}

TEST(TextEdit, LineOfOffset)
{
    edit_owner o("ab\ncd\nef");   // lines start at 0, 3, 6
    const struct {
        int offset, line;
    } cases[] = {{0, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 2}, {8, 2}, {99, 2}, {-4, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(EDIT_line_of_offset(o.state, c.offset), c.line) << c.offset;

    EDIT_state* fresh = EDIT_create(edit_owner::callbacks(), &o);
    EXPECT_EQ(EDIT_line_of_offset(fresh, 0), -1);   // nothing laid out yet
    delete fresh;
}

// One key sequence from a selection, with the selection and text after it.
struct key_case {
    const char* text;
    int start, end, caret_at_end;          // before
    std::vector<std::pair<int, int>> keys; // {code, extend}
    const char* text_after;
    int start_after, end_after, caret_after;
};

void run_keys(const key_case& c)
{
    edit_owner o(c.text, 100);
    o.select(c.start, c.end);
    o.state->caret_at_end = c.caret_at_end;
    for (auto [code, extend] : c.keys)
        EDIT_handle_key(o.state, code, extend);
    EXPECT_EQ(o.text, c.text_after) << c.text;
    EXPECT_EQ(o.start(), c.start_after) << c.text;
    EXPECT_EQ(o.end(), c.end_after) << c.text;
    EXPECT_EQ(o.state->caret_at_end, c.caret_after) << c.text;
}

TEST(TextEdit, EditingAndMovingKeys)
{
    const int bs = EDIT_key_backspace, left = EDIT_key_left, right = EDIT_key_right;
    const int up = EDIT_key_up, down = EDIT_key_down;
    const key_case cases[] = {
        // An empty text: nothing moves or changes.
        {"", 0, 0, 1, {{bs, 0}, {left, 0}, {up, 0}, {down, 0}, {right, 0}}, "", 0, 0, 1},
        // Left at 0 and Right at the end stay, though the callbacks step past.
        {"abc", 0, 0, 1, {{left, 0}}, "abc", 0, 0, 1},
        {"abc", 3, 3, 1, {{right, 0}}, "abc", 3, 3, 1},
        {"abcdef", 3, 3, 1, {{right, 1}, {right, 1}}, "abcdef", 3, 5, 1},
        {"abcdef", 3, 3, 1, {{right, 1}, {right, 1}, {left, 1}}, "abcdef", 3, 4, 1},
        {"abcdef", 3, 3, 1, {{up, 1}}, "abcdef", 0, 3, 1},
        {"abcdef", 3, 3, 1, {{up, 1}, {right, 1}}, "abcdef", 0, 4, 1},
        {"abcdef", 2, 4, 0, {{left, 1}}, "abcdef", 1, 4, 0},
        {"abcdef", 2, 4, 1, {{left, 0}}, "abcdef", 2, 2, 1},   // collapses, no move
        {"abcdef", 2, 4, 1, {{right, 0}}, "abcdef", 4, 4, 1},
        {"abcdef", 2, 4, 1, {{up, 0}}, "abcdef", 2, 2, 1},
        {"abcdef", 2, 4, 1, {{down, 0}}, "abcdef", 4, 4, 1},
        {"abcdef", 4, 4, 1, {{left, 1}, {left, 1}, {left, 1}}, "abcdef", 1, 4, 0},   // passes the anchor
        // Backspace: a selection, a character, nothing at 0.
        {"abcdef", 1, 4, 0, {{bs, 0}}, "aef", 1, 1, 1},
        {"abcdef", 3, 3, 1, {{bs, 1}}, "abdef", 2, 2, 1},
        {"abc", 0, 0, 0, {{bs, 0}}, "abc", 0, 0, 1},
        // Typed bytes replace the selection; Return is just a byte.
        {"abcdef", 1, 4, 0, {{'X', 1}}, "aXef", 2, 2, 1},
        {"ab", 1, 1, 1, {{13, 0}}, "a\rb", 2, 2, 1},
        // Whole characters: é is two bytes, ж two, the clef four.
        {"a\xC3\xA9z", 3, 3, 1, {{left, 0}}, "a\xC3\xA9z", 1, 1, 1},
        {"a\xC3\xA9z", 1, 1, 1, {{right, 0}}, "a\xC3\xA9z", 3, 3, 1},
        {"a\xC3\xA9z", 3, 3, 1, {{bs, 0}}, "az", 1, 1, 1},
        {"\xF0\x9D\x84\x9E!", 4, 4, 1, {{bs, 0}}, "!", 0, 0, 1},
        // A byte that is no whole character, and 0, type nothing.
        {"ab", 1, 1, 1, {{0xC3, 0}, {0, 0}, {0xFF, 0}}, "ab", 1, 1, 1},
    };
    for (const auto& c : cases)
        run_keys(c);
}

TEST(TextEdit, UpAndDownKeepTheirColumn)
{
    // Lines "abcdef\n" (0..7), "ab\n" (7..10), "abcdef" (10..16).
    const char* text = "abcdef\nab\nabcdef";
    {
        edit_owner o(text, 100);
        o.select(15, 15);
        EDIT_handle_key(o.state, EDIT_key_up, 0);
        EXPECT_EQ(o.end(), 9);    // end of "ab", not past its line break
        EDIT_handle_key(o.state, EDIT_key_up, 0);
        EXPECT_EQ(o.end(), 5);    // the first Up's column again
        EDIT_handle_key(o.state, EDIT_key_down, 0);
        EDIT_handle_key(o.state, EDIT_key_down, 0);
        EXPECT_EQ(o.end(), 15);
    }
    {
        edit_owner o(text, 100);
        o.select(15, 15);
        EDIT_handle_key(o.state, EDIT_key_up, 0);
        EDIT_handle_key(o.state, EDIT_key_left, 0);   // forgets the column
        EDIT_handle_key(o.state, EDIT_key_up, 0);
        EXPECT_EQ(o.end(), 1);
    }
    {
        edit_owner o(text, 100);   // Down from the last line: the text end
        o.select(12, 12);
        EDIT_handle_key(o.state, EDIT_key_down, 0);
        EXPECT_EQ(o.end(), 16);
    }
}

TEST(TextEdit, ClicksAndDrags)
{
    edit_owner o("abcdef\nxyz", 100);   // line 0 from y 11 down to 0, line 1 to -11
    const struct {
        float x, y;
        int offset;
    } points[] = {
        {2.2f, 5, 2}, {50, 5, 6},    // right of a line stays before its break
        {1, -5, 8}, {-9, -5, 7},     // x clamped to the box
        {3, 30, 0},                  // above the first line
        {3, -40, 10},                // below the last
    };
    for (const auto& p : points) {
        EDIT_click(o.state, p.x, p.y, 0);
        EXPECT_EQ(o.start(), p.offset) << p.x << "," << p.y;
        EXPECT_EQ(o.end(), p.offset) << p.x << "," << p.y;
    }

    EDIT_click(o.state, 5, 5, 0);
    EDIT_drag(o.state, 2, 5);
    EXPECT_EQ(o.start(), 2);
    EXPECT_EQ(o.end(), 5);
    EXPECT_EQ(o.state->caret_at_end, 0);
    EDIT_drag(o.state, 6, 5);            // back past the anchor: the same end follows
    EXPECT_EQ(o.start(), 5);
    EXPECT_EQ(o.end(), 6);
    EXPECT_EQ(o.state->caret_at_end, 1);

    // Extending clicks: before the start moves the start, else the end.
    o.select(2, 4);
    EDIT_click(o.state, 1, 5, 1);
    EXPECT_EQ(o.start(), 1);
    EXPECT_EQ(o.state->caret_at_end, 0);
    EDIT_click(o.state, 6, 5, 1);
    EXPECT_EQ(o.start(), 1);
    EXPECT_EQ(o.end(), 6);
    EXPECT_EQ(o.state->caret_at_end, 1);
}

TEST(TextEdit, ReplaceFromOutsideMovesTheSelection)
{
    const struct {
        int start, end, from, to;
        const char* bytes;
        const char* text_after;
        int start_after, end_after;
    } cases[] = {
        {2, 4, 2, 4, "XYZ", "abXYZef", 2, 5},   // pasted over a selection: selected
        {2, 2, 2, 2, "XYZ", "abXYZcdef", 5, 5}, // at a caret: caret after it
        {2, 4, 2, 4, "", "abef", 2, 2},
        {1, 1, 3, 4, "XY", "abcXYef", 1, 1},    // before the range: unchanged
        {5, 6, 1, 3, "", "adef", 3, 4},         // after it: moved by the difference
        {3, 4, 2, 5, "", "abf", 2, 2},          // inside a shrinking range
        // A selection that starts before the range keeps its end in the text.
        {0, 6, 2, 4, "", "abef", 0, 4},
        {0, 3, 1, 5, "", "af", 0, 1},
        // A broken byte from outside comes in as U+FFFD; the range is clamped.
        {0, 0, 6, 99, "\xC3(\xE2\x82\xAC", "abcdef\xEF\xBF\xBD(\xE2\x82\xAC", 0, 0},
    };
    for (const auto& c : cases) {
        edit_owner o("abcdef", 100);
        o.select(c.start, c.end);
        const std::string b = c.bytes;
        EDIT_replace_range(o.state, c.from, c.to, b.data(), b.data() + b.size());
        EXPECT_EQ(o.text, c.text_after) << c.bytes;
        EXPECT_EQ(o.start(), c.start_after) << c.bytes;
        EXPECT_EQ(o.end(), c.end_after) << c.bytes;
        EXPECT_EQ(o.lines(), lines_t{o.text}) << c.bytes;   // laid out again
    }
}

TEST(TextEdit, InsertTextAndSelectionClamp)
{
    edit_owner o("abcdef", 100);
    o.select(1, 3);
    const std::string euro = "\xE2\x82\xAC";
    EDIT_insert_text(o.state, 3, euro.data(), 0);
    EXPECT_EQ(o.text, "a\xE2\x82\xAC" "def");
    EXPECT_EQ(o.start(), 4);

    // No overlong form or surrogate goes in: each broken byte is one U+FFFD.
    const std::string bad = "\xFF\xC0\x80ok\xED\xA0\x80";
    const std::string r3 = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
    EDIT_insert_text(o.state, static_cast<int>(bad.size()), bad.data(), 0);
    EXPECT_EQ(o.text, "a\xE2\x82\xAC" + r3 + "ok" + r3 + "def");
    EXPECT_EQ(o.start(), 24);

    EDIT_insert_text(o.state, 1, "Q", 0);
    EXPECT_EQ(o.text, "a\xE2\x82\xAC" + r3 + "ok" + r3 + "Qdef");

    // Reversed ends swap and flip the caret side; ends land on characters.
    o.select(3, 1);
    EXPECT_EQ(o.start(), 1);
    EXPECT_EQ(o.end(), 1);      // 3 is inside the euro sign: back to its start
    EXPECT_EQ(o.state->caret_at_end, 0);
    o.select(-5, 500);
    EXPECT_EQ(o.start(), 0);
    EXPECT_EQ(o.end(), static_cast<int>(o.text.size()));
}

TEST(TextEdit, ScrollsOnlyToBringTheCaretIn)
{
    edit_owner o("abcdefghijklmnop", 5);   // visible 0..5, laid out on one line
    o.state->line_starts = {0};
    o.box.right = 5;
    // The field lays its text out on one line: a layout box 1024 wider.
    EDIT_callbacks cb = edit_owner::callbacks();
    cb.layout_bounds = [](EDIT_state* s, EDIT_rect* r) {
        const edit_owner& w = edit_owner::of(s);
        *r = {w.box.left - w.scroll[0], w.box.bottom - w.scroll[1], w.box.right - w.scroll[0] + 1024,
              w.box.top - w.scroll[1]};
    };
    o.state->callbacks = cb;
    EDIT_relayout_all(o.state);

    o.select(3, 3);
    EDIT_handle_key(o.state, EDIT_key_right, 0);
    EXPECT_EQ(o.scroll_calls, 0);             // 4 is inside
    EDIT_handle_key(o.state, EDIT_key_right, 0);
    EDIT_handle_key(o.state, EDIT_key_right, 0);
    EXPECT_EQ(o.scroll[0], 1.0f);             // caret 6 on the right edge
    for (int i = 0; i < 5; ++i)
        EDIT_handle_key(o.state, EDIT_key_left, 0);
    EXPECT_EQ(o.scroll[0], 1.0f);             // caret 1 on the left edge
    EDIT_handle_key(o.state, EDIT_key_left, 0);
    EXPECT_EQ(o.scroll[0], 0.0f);
}

TEST(TextEdit, DrawsSelectionTextAndCaret)
{
    edit_owner o("abcd\nefgh\nijkl", 100);
    o.box = {0, -22, 100, 11};   // all three lines visible
    o.select(2, 12);             // from inside line 0 into line 2
    EDIT_draw(o.state, 1);
    ASSERT_EQ(o.rects.size(), 3u);   // no caret while something is selected
    EXPECT_EQ(o.rects[0].left, 2.0f);
    EXPECT_EQ(o.rects[0].right, 100.0f);
    EXPECT_EQ(o.rects[0].top, 11.0f);
    EXPECT_EQ(o.rects[1].left, 0.0f);
    EXPECT_EQ(o.rects[1].right, 100.0f);
    EXPECT_EQ(o.rects[2].right, 2.0f);
    EXPECT_EQ(o.rects[2].bottom, -22.0f);
    EXPECT_EQ(o.drawn, (lines_t{"abcd\n", "efgh\n", "ijkl"}));

    o.rects.clear();
    o.select(6, 8);   // within one line
    EDIT_draw(o.state, 0);
    ASSERT_EQ(o.rects.size(), 1u);
    EXPECT_EQ(o.rects[0].left, 1.0f);
    EXPECT_EQ(o.rects[0].right, 3.0f);

    const struct {
        int caret;
        float x, top;
    } carets[] = {{0, 0, 11}, {5, 0, 0}, {14, 4, -11}};   // the text end is on the last line
    for (const auto& c : carets) {
        o.rects.clear();
        o.select(c.caret, c.caret);
        EDIT_draw(o.state, 1);
        ASSERT_EQ(o.rects.size(), 1u) << c.caret;
        EXPECT_EQ(o.rects[0].left, c.x) << c.caret;
        EXPECT_EQ(o.rects[0].right, c.x) << c.caret;
        EXPECT_EQ(o.rects[0].top, c.top) << c.caret;
    }

    o.rects.clear();
    o.drawn.clear();
    o.box = {0, -11, 100, 0};   // scrolled down a line: only line 1 visible
    o.scroll[1] = -11;
    EDIT_draw(o.state, 0);
    EXPECT_EQ(o.drawn, lines_t{"efgh\n"});
}

TEST(TextEdit, Utf8Helpers)
{
    const std::string r = "\xEF\xBF\xBD";   // U+FFFD
    const struct {
        const char* bytes;
        bool valid;
        std::string clean;
    } cases[] = {
        {"plain", true, "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"\xEF\xBF\xBD", true, r},             // U+FFFD itself
        // Each broken byte becomes one U+FFFD.
        {"\xC0\xAF", false, r + r},                 // overlong "/"
        {"\xED\xA0\x80x", false, r + r + r + "x"},  // a surrogate
        {"\xF4\x90\x80\x80", false, r + r + r + r}, // above U+10FFFF
        {"a\xE2\x82", false, "a" + r + r},          // cut short
        {"\x80z", false, r + "z"},
    };
    for (const auto& c : cases) {
        const std::string s = c.bytes;
        EXPECT_EQ(EDIT_utf8_valid(s.data(), s.data() + s.size()), c.valid) << c.clean;
        EXPECT_EQ(EDIT_utf8_clean(s.data(), s.data() + s.size()), c.clean);
    }

    const std::string t = "a\xC3\xA9\xE2\x82\xAC";   // a é €: 0, 1, 3, 6
    EXPECT_EQ(EDIT_utf8_cut(t, 2), 1u);
    EXPECT_EQ(EDIT_utf8_cut(t, 5), 3u);
    EXPECT_EQ(EDIT_utf8_cut(t, 6), 6u);
    EXPECT_EQ(EDIT_utf8_cut(t, 60), 6u);
    EXPECT_EQ(EDIT_utf8_next_offset(t, 1), 3);
    EXPECT_EQ(EDIT_utf8_next_offset(t, 2), 3);   // from a continuation byte
    EXPECT_EQ(EDIT_utf8_next_offset(t, 6), 7);
    EXPECT_EQ(EDIT_utf8_prev_offset(t, 6), 3);
    EXPECT_EQ(EDIT_utf8_prev_offset(t, 0), -1);
    EXPECT_EQ(EDIT_utf8_prev_offset(t, 5), 3);   // from inside a character
    // In a broken text every broken byte is a character of its own.
    const std::string broken = "\xE2\x82z";
    EXPECT_EQ(EDIT_utf8_next_offset(broken, 0), 1);
    EXPECT_EQ(EDIT_utf8_next_offset(broken, 1), 2);
    EXPECT_EQ(EDIT_utf8_prev_offset(broken, 2), 1);
    EXPECT_EQ(EDIT_utf8_cut(broken, 1), 1u);

    std::string out;
    for (uint32_t cp : {0x41u, 0xE9u, 0x20ACu, 0x1F600u, 0xD800u, 0x110000u})
        EDIT_utf8_append(out, cp);
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

}   // namespace

namespace {

// A client object over the same one-unit font: the adapter table reaches
// every operation through the owner pointer.
class ClientOwner : public EDIT_client {
public:
    std::string text = "ab cd";
    EDIT_rect box{0, 0, 100, 11};
    int calls = 0;
    void bounds(EDIT_rect* r) override { ++calls, *r = box; }
    void layout_bounds(EDIT_rect* r) override { ++calls, *r = box; }
    void set_height(float) override { ++calls; }
    void set_scroll(const float*) override { ++calls; }
    void get_text(const char** b, const char** e) override
    {
        ++calls;
        *b = text.data();
        *e = *b + text.size();
    }
    void replace(int from, int to, const char* b, const char* e) override
    {
        ++calls;
        text.replace(from, to - from, b && e > b ? std::string(b, e) : std::string());
    }
    float line_height() override { return 11; }
    float measure(const char* b, const char* e) override { return edit_owner::width_of(b, e); }
    int fit_prefix(const char* b, const char* e, float w) override
    {
        return static_cast<int>(std::min<float>(w + 0.5f, static_cast<float>(e - b)));
    }
    int fit_suffix(const char*, const char*, float) override { return 0; }
    void draw_text(const char*, const char*, float, float) override { ++calls; }
    void draw_selection(const EDIT_rect*) override { ++calls; }
    const char* word_end(const char* p, const char* e) override { return EDIT_word_end(p, e); }
    const char* next_char_ptr(const char* p) override
    {
        return EDIT_utf8_next(text.data(), p, text.data() + text.size());
    }
    int next_char(int o) override { return EDIT_utf8_next_offset(text, o); }
    int prev_char(int o) override { return EDIT_utf8_prev_offset(text, o); }
};

TEST(TextEdit, ClientObjectsThroughTheAdapterTable)
{
    ClientOwner client;
    EDIT_state* s = EDIT_create(EDIT_client_adapters, &client);
    EDIT_relayout_all(s);
    EDIT_click(s, 3.2f, 5, 0);
    EDIT_insert_text(s, 2, "XY", 0);
    EXPECT_EQ(client.text, "ab XYcd");
    EDIT_handle_key(s, EDIT_key_backspace, 0);
    EXPECT_EQ(client.text, "ab Xcd");
    EDIT_draw(s, 1);
    EXPECT_GT(client.calls, 10);
    delete s;
}

}   // namespace
