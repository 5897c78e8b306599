// The text fields' key filter: focus moves, the mask, the queue.
#include "ui/butn_field.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/btn_input.h"
#include "graphics/clipboard.h"
#include "graphics/color_table.h"
#include "graphics/ogl_screen.h"
#include "tests/support/gl_window.h"
#include "tests/support/ui_screen.h"
#include "ui/butn.h"
#include "ui/key_map.h"
#include "ui/popup.h"

namespace {

const int down = KEY_flag_down, shift = KEY_flag_shift, ctrl = KEY_flag_ctrl, up = KEY_flag_up;

// A frame with two fields drawn, ids 1 and 2.
void frame_with_two_fields()
{
    BTN_begin_frame();
    BTN_field_register(1, BTN_keys_text_field, 0);
    BTN_field_register(2, BTN_keys_text_field, 0);
}

struct FieldKeys : ::testing::Test {
    void SetUp() override
    {
        OGL_screen.popup_type = 0;
        BTN_drop_focus();
        BTN_drop_keys();
        frame_with_two_fields();
    }
    void TearDown() override
    {
        BTN_drop_focus();
        BTN_drop_keys();
    }
};

TEST_F(FieldKeys, TabMovesTheFocusAround)
{
    EXPECT_EQ(BTN_field_take_key(9, 9, down), 1);
    EXPECT_EQ(BTN_focused_field(), 1);
    EXPECT_EQ(BTN_field_take_key(9, 9, down), 1);
    EXPECT_EQ(BTN_focused_field(), 2);
    EXPECT_EQ(BTN_field_take_key(9, 9, 0), 1);          // a repeat moves it too
    EXPECT_EQ(BTN_focused_field(), 1);
    EXPECT_EQ(BTN_field_take_key(9, 9, down | shift), 1);
    EXPECT_EQ(BTN_focused_field(), 2);
    EXPECT_EQ(BTN_field_take_key(9, 9, up), 0);         // key-ups are not the field's
    EXPECT_EQ(BTN_focused_field(), 2);

    // The focused field was not drawn last frame: the first field drawn gets it.
    BTN_begin_frame();
    BTN_field_register(5, BTN_keys_text_field, 0);
    BTN_field_register(6, BTN_keys_text_field, 0);
    EXPECT_EQ(BTN_field_take_key('a', 65, down), 0);
    EXPECT_EQ(BTN_focused_field(), 0);
    EXPECT_EQ(BTN_field_take_key(9, 9, down), 1);
    EXPECT_EQ(BTN_focused_field(), 5);

    BTN_begin_frame();   // nothing drawn: Tab finds nothing to focus
    BTN_drop_focus();
    EXPECT_EQ(BTN_field_take_key(9, 9, down), 0);
}

TEST_F(FieldKeys, MaskDecidesWhatIsQueued)
{
    const struct {
        uint32_t mask;
        int ch, code, flags;
        bool taken;
    } cases[] = {
        {BTN_keys_text_field, 'a', 65, down, true},
        {BTN_keys_text_field, 'Z', 90, down | shift, true},
        {BTN_keys_text_field, '7', 55, down, true},
        {BTN_keys_text_field, '-', 177, down, true},
        {BTN_keys_text_field, ' ', 32, down, true},
        {BTN_keys_text_field, 0x00E9, 1, down, true},
        {BTN_keys_text_field, 8, 8, down, true},
        {BTN_keys_text_field, 0, KEY_code_delete, down, true},
        {BTN_keys_text_field, 28, KEY_code_left, down, true},
        {BTN_keys_text_field, 0, KEY_code_home, down, true},
        {BTN_keys_text_field, 0, KEY_code_v, down | ctrl, true},
        {BTN_keys_text_field, 13, KEY_code_return, down, false},   // Enter stays for the pop-ups
        {BTN_keys_text_field, 13, KEY_code_enter, down, false},
        {BTN_keys_text_field, 27, KEY_code_escape, down, false},
        {BTN_keys_text_field, 0, 112, down, false},      // F1: a control key
        {BTN_keys_text_field, 0, 65, down | ctrl, false},// Ctrl+A
        {BTN_keys_digits, 'a', 65, down, false},
        {BTN_keys_digits, '5', 53, down, true},
        {BTN_keys_signs, '+', 107, down, true},
        {BTN_keys_letters, '+', 107, down, false},
        {BTN_keys_enter, 13, KEY_code_return, down, true},
        {BTN_keys_control, 1, 65, down | ctrl, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BTN_key_allowed(c.mask, c.ch, c.code, c.flags), c.taken)
            << std::hex << c.mask << " " << c.ch << " " << c.code;

    BTN_field_take_key(9, 9, down);   // field 1
    EXPECT_EQ(BTN_field_take_key('a', 65, down), 1);
    EXPECT_EQ(BTN_field_take_key(13, 13, down), 0);
    ASSERT_EQ(BTN_key_queue_count(), 1);
    EXPECT_EQ(BTN_key_queue_at(0).id, 1);
    EXPECT_EQ(BTN_key_queue_at(0).character, 'a');
    EXPECT_EQ(BTN_key_queue_at(0).code, 65);
    EXPECT_EQ(BTN_key_queue_at(0).flags, down);
}

// Keys wait for their field across a change of the focus; they go when
// their field is not drawn in the next frame, or all of them at a pop-up switch.
TEST_F(FieldKeys, QueueIsBoundedAndKeepsKeysUntilTheirFieldIsGone)
{
    BTN_field_take_key(9, 9, down);                   // field 1
    for (int i = 0; i < BTN_key_queue_size - 1; ++i)
        ASSERT_EQ(BTN_field_take_key('x', KEY_code_x, down), 1) << i;
    EXPECT_EQ(BTN_field_take_key(9, 9, down), 1);     // focus to field 2
    EXPECT_EQ(BTN_key_queue_count(), BTN_key_queue_size - 1);
    EXPECT_EQ(BTN_field_take_key('y', 89, down), 1);
    EXPECT_EQ(BTN_key_queue_at(BTN_key_queue_size - 1).id, 2);
    EXPECT_EQ(BTN_field_take_key('y', 89, down), 0);  // full: nothing more
    BTN_drop_focus();                                 // a click
    EXPECT_EQ(BTN_key_queue_count(), BTN_key_queue_size);
    EXPECT_EQ(BTN_key_queue_at(0).id, 1);

    // A frame draws field 2 only; at the start of the next, field 1's keys go.
    BTN_begin_frame();
    BTN_field_register(2, BTN_keys_text_field, 0);
    BTN_begin_frame();
    ASSERT_EQ(BTN_key_queue_count(), 1);
    EXPECT_EQ(BTN_key_queue_at(0).id, 2);
    EXPECT_EQ(BTN_key_queue_at(0).character, 'y');
    EXPECT_EQ(BTN_key_queue_at(1).id, 0);

    BTN_drop_keys();
    EXPECT_EQ(BTN_key_queue_count(), 0);
    EXPECT_EQ(BTN_key_queue_at(0).id, 0);
}

TEST_F(FieldKeys, AlertKeepsEveryKey)
{
    BTN_field_take_key(9, 9, down);
    OGL_screen.popup_type = 994;
    EXPECT_EQ(BTN_field_take_key('a', 65, down), 0);
    EXPECT_EQ(BTN_field_take_key(9, 9, down), 0);
    EXPECT_EQ(BTN_focused_field(), 1);
    OGL_screen.popup_type = 2;
    EXPECT_EQ(BTN_field_take_key('a', 65, down), 1);
}

TEST(ButnField, Ids)
{
    EXPECT_EQ(BTN_field_id(10.9f, 20.5f), 10 * 8192 + 20);
    EXPECT_EQ(BTN_field_id(-1.5f, 3), -8192 + 3);
    EXPECT_EQ(BTN_field_id(0, 0), 0);
}

}   // namespace

// ---- the field itself, under a real window ----------------------------------

namespace {

// Two fields on a screen, A at (100, 300) and B at (100, 250), each 200 wide.
struct TwoFields : ::testing::Test {
    UiScreen ui;
    std::string a = "alpha", b = "beta";
    unsigned max_a = 256;
    int changed_a = 0;
    void draw()
    {
        changed_a += BTN_text_field(100, 300, a, max_a, "A", 200, 0);
        BTN_text_field(100, 250, b, 256, "B", 200, 0);
    }
    void frame(const std::vector<PLAT_message>& msgs) { ui_frame(msgs, [this] { draw(); }); }
};

const int id_a = 100 * 8192 + 300, id_b = 100 * 8192 + 250;

TEST_F(TwoFields, ClickFocusesWithTheCaretAtTheClick)
{
    ASSERT_TRUE(ui.ok()) << ui.why();
    frame({});
    EXPECT_EQ(BTN_focused_field(), 0);
    frame({ui_move(101, 303), ui_press(101, 303)});   // before the first character
    EXPECT_EQ(BTN_focused_field(), id_a);
    frame({ui_release(101, 303)});
    frame(ui_type("X"));
    EXPECT_EQ(a, "Xalpha");     // not selected all: the caret sat at the click

    frame({ui_move(50, 50), ui_press(50, 50)});       // a press outside every field
    EXPECT_EQ(BTN_focused_field(), 0);
}

// A field that asks for the focus takes it back, whole text selected, after
// a press that landed outside it; neither that press nor a drag from it
// moves its caret or selects part of it.
TEST(ButnFieldTakeFocus, APressElsewhereLeavesTheWholeTextSelected)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    std::string host = "alpha", port = "beta";
    auto frame = [&](const std::vector<PLAT_message>& msgs) {
        ui_frame(msgs, [&] {
            BTN_text_field(100, 300, host, 256, "A", 200, 1);
            BTN_text_field(100, 250, port, 256, "B", 200, 1);
        });
    };
    const struct {
        const char* what;
        std::vector<PLAT_message> press;
        int drag_to;   // 0: released where pressed
    } cases[] = {
        {"a press outside", {ui_move(50, 50), ui_press(50, 50)}, 0},
        {"a press at the field's height", {ui_move(50, 303), ui_press(50, 303)}, 0},
        {"a drag from outside into the text", {ui_move(50, 303), ui_press(50, 303)}, 112},
    };
    for (const auto& c : cases) {
        host = "alpha";
        frame({ui_move(101, 253), ui_press(101, 253)});   // into the port
        frame({ui_release(101, 253)});
        ASSERT_EQ(BTN_focused_field(), BTN_field_id(100, 250)) << c.what;
        frame(c.press);
        if (c.drag_to != 0)
            frame({ui_move(c.drag_to, 303)});   // held, over the host's text
        frame({ui_release(c.drag_to != 0 ? c.drag_to : 50, 303)});
        EXPECT_EQ(BTN_focused_field(), BTN_field_id(100, 300)) << c.what;
        frame(ui_type("X"));
        EXPECT_EQ(host, "X") << c.what;   // the whole text was still selected
    }
}

TEST_F(TwoFields, TabAndShiftTabMoveTheFocusAndSelectAll)
{
    ASSERT_TRUE(ui.ok()) << ui.why();
    frame({});
    frame(ui_tap(9, 9));
    EXPECT_EQ(BTN_focused_field(), id_a);
    frame(ui_tap(9, 9));
    EXPECT_EQ(BTN_focused_field(), id_b);
    frame(ui_type("z"));
    EXPECT_EQ(b, "z");          // focused by Tab: the whole text was selected
    frame(ui_tap(9, 9));
    EXPECT_EQ(BTN_focused_field(), id_a);   // wraps
    frame(ui_tap(9, 9, PLAT_mod_shift));
    EXPECT_EQ(BTN_focused_field(), id_b);
}

TEST_F(TwoFields, TypingSelectionCutCopyPaste)
{
    ASSERT_TRUE(ui.ok()) << ui.why();
    a.clear();
    frame({});
    frame({ui_move(150, 303), ui_press(150, 303)});
    frame({ui_release(150, 303)});   // while held, the caret follows the mouse
    frame(ui_type("Hello World"));
    EXPECT_EQ(a, "Hello World");
    EXPECT_GT(changed_a, 0);

    // Shift+Left five times selects "World"; Ctrl+C copies it.
    std::vector<PLAT_message> keys;
    for (int i = 0; i < 5; ++i)
        for (const PLAT_message& m : ui_tap(37, 0, PLAT_mod_shift))
            keys.push_back(m);
    frame(keys);
    frame(ui_tap('C', 0, PLAT_mod_ctrl));
    std::string clip;
    ASSERT_TRUE(CLIP_get_text(clip));
    EXPECT_EQ(clip, "World");

    // Ctrl+X cuts it; Backspace removes the blank; Ctrl+V puts it back twice.
    frame(ui_tap('X', 0, PLAT_mod_ctrl));
    EXPECT_EQ(a, "Hello ");
    frame(ui_tap(8, 8));
    frame(ui_tap('V', 0, PLAT_mod_ctrl));
    frame(ui_tap('V', 0, PLAT_mod_ctrl));
    EXPECT_EQ(a, "HelloWorldWorld");

    // Ctrl+X with nothing selected does nothing; Ctrl+C empties the clipboard.
    frame(ui_tap('X', 0, PLAT_mod_ctrl));
    EXPECT_EQ(a, "HelloWorldWorld");
    frame(ui_tap('C', 0, PLAT_mod_ctrl));
    EXPECT_FALSE(CLIP_get_text(clip));

    // Enter and Escape are not the field's: they reach the flags.
    frame({ui_key(13, 13)});
    EXPECT_EQ(BTN_input.enter, 1);
    EXPECT_EQ(a, "HelloWorldWorld");
}

TEST_F(TwoFields, TextStaysWithinItsLengthAndValidUtf8)
{
    ASSERT_TRUE(ui.ok()) << ui.why();
    a.clear();
    frame({});
    frame({ui_move(150, 303), ui_press(150, 303)});
    frame({ui_release(150, 303)});
    CLIP_set_text(std::string(300, 'p'));
    changed_a = 0;
    frame(ui_tap('V', 0, PLAT_mod_ctrl));
    EXPECT_EQ(a, std::string(256, 'p'));
    EXPECT_EQ(changed_a, 1);

    // A cut at the byte limit never splits a character.
    a.clear();
    max_a = 5;
    CLIP_set_text("ab\xE2\x82\xAC" "cd");   // a, b, euro (3 bytes), c, d
    frame(ui_tap('V', 0, PLAT_mod_ctrl));
    EXPECT_EQ(a, "ab\xE2\x82\xAC");
    max_a = 256;

    // A surrogate pair typed as its two halves is one character; a lone
    // half is dropped.
    a.clear();
    frame({ui_key(0, 0xD83D), ui_key(0, 0xDE00)});
    EXPECT_EQ(a, "\xF0\x9F\x98\x80");
    frame({ui_key(0, 0xDE00), ui_key(0, 0xD83D), ui_key('A', 'a')});
    EXPECT_EQ(a, "\xF0\x9F\x98\x80" "a");
    frame({ui_key(46, 0)});   // Delete has no character: nothing typed
    EXPECT_EQ(a, "\xF0\x9F\x98\x80" "a");
}

// A paste of 100,000 characters without a blank into fields of 65 and 256
// bytes (the proxy host, the install name): the field takes its length of
// it before any layout, so the frame of the paste measures a few times the
// field's length, not the clipboard, and the next frame draws it.
TEST(ButnFieldPaste, HugeClipboardCostsTheFieldsLengthOnly)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    CLIP_set_text(std::string(100000, 'q'));
    for (const unsigned max : {65u, 256u}) {
        std::string text = "old";
        int changed = 0;
        auto field = [&] { changed += BTN_text_field(450, 200, text, max, "", 310, 1); };
        BTN_drop_focus();
        BTN_drop_keys();
        ui_frame({}, field);   // focused, its text selected
        const long long before = BTN_field_measured_bytes();
        ui_frame(ui_tap('V', 0, PLAT_mod_ctrl), field);
        EXPECT_EQ(text, std::string(max, 'q'));
        EXPECT_EQ(changed, 1);
        EXPECT_LE(BTN_field_measured_bytes() - before, 16 * max) << max;
        ui_frame({}, field);
        EXPECT_EQ(text, std::string(max, 'q'));
    }
    BTN_drop_focus();
}

// A one-line field takes from a paste only what its line shows: each line
// feed, carriage return (a CR LF pair as one), other white-space control,
// next-line (NEL), line or paragraph separator becomes one blank, any other
// control character (C0, DEL, C1) goes; characters whose bytes look like
// those (0x85 inside a letter) stay. A field of 65 bytes still fills to its
// length from a clipboard of line ends.
TEST(ButnFieldPaste, LineBreaksAndTabsGoInAsBlanks)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    std::string crlf;
    for (int i = 0; i < 100; ++i)
        crlf += "\r\n";
    const struct {
        std::string clip, text;
    } cases[] = {
        {"evil.example\nsecond", "evil.example second"},
        {"Volnair\r\nDemo", "Volnair Demo"},
        {"a\rb\tc", "a b c"},
        {"a\n\nb\r\r", "a  b  "},
        {"a\vb\fc", "a b c"},
        {std::string("a\x01\x1b\x7f") + "b", "ab"},
        {"\xC3\xA9\n\xE2\x82\xAC", "\xC3\xA9 \xE2\x82\xAC"},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xC2\x85" "d", "a b c d"},
        {"csi\xC2\x9B" "2J pad\xC2\x80\xC2\x9F!", "csi2J pad!"},
        {"\xC3\x85 \xC2\xA0 \xE2\x80\xA6 \xE2\x80\xAA", "\xC3\x85 \xC2\xA0 \xE2\x80\xA6 \xE2\x80\xAA"},
        {crlf, std::string(65, ' ')},
    };
    for (const auto& c : cases) {
        std::string text = "old";
        int changed = 0;
        auto field = [&] { changed += BTN_text_field(450, 200, text, 65, "", 310, 1); };
        BTN_drop_focus();
        BTN_drop_keys();
        ui_frame({}, field);   // focused, its text selected
        CLIP_set_text(c.clip);
        ui_frame(ui_tap('V', 0, PLAT_mod_ctrl), field);
        EXPECT_EQ(text, c.text) << testing::PrintToString(c.clip);
        EXPECT_EQ(changed, 1) << testing::PrintToString(c.clip);
    }
    BTN_drop_focus();
}

std::vector<PLAT_message> join(std::initializer_list<std::vector<PLAT_message>> parts)
{
    std::vector<PLAT_message> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Keys typed in the same frame as a Tab or a click reach the field they were
// typed into, wherever the focus goes; each field keeps its caret, so what
// is typed next lands where it should.
TEST_F(TwoFields, KeysTypedBeforeAFocusChangeInOneFrameReachTheirField)
{
    ASSERT_TRUE(ui.ok()) << ui.why();
    const int a_end = 299, a_y = 303, b_y = 253;   // a press there puts the caret at the end
    const struct {
        const char* what;
        int start_y;                     // the field focused first, caret at its end
        std::vector<PLAT_message> burst;
        std::string a, b;                // after the burst's frame
        int focus;
        std::string a_next, b_next;      // after typing "!" in the next frame
    } cases[] = {
        {"Tab", a_y, join({ui_type("xy"), ui_tap(9, 9), ui_type("pq")}), "alphaxy", "pq", id_b, "alphaxy", "pq!"},
        {"Shift+Tab", b_y, join({ui_type("xy"), ui_tap(9, 9, PLAT_mod_shift), ui_type("pq")}), "pq", "betaxy",
         id_a, "pq!", "betaxy"},
        {"press outside", a_y, join({ui_type("xyz"), {ui_move(50, 50), ui_press(50, 50)}}), "alphaxyz", "beta", 0,
         "alphaxyz", "beta"},
        {"press into the field below", a_y, join({ui_type("xyz"), {ui_move(101, b_y), ui_press(101, b_y)}}),
         "alphaxyz", "beta", id_b, "alphaxyz", "!beta"},
        {"press into the field above", b_y, join({ui_type("xy"), {ui_move(101, a_y), ui_press(101, a_y)}}),
         "alpha", "betaxy", id_a, "!alpha", "betaxy"},
    };
    for (const auto& c : cases) {
        BTN_drop_focus();
        BTN_drop_keys();
        a = "alpha";
        b = "beta";
        frame({});
        frame({ui_move(a_end, c.start_y), ui_press(a_end, c.start_y)});
        frame({ui_release(a_end, c.start_y)});
        frame(c.burst);
        EXPECT_EQ(a, c.a) << c.what;
        EXPECT_EQ(b, c.b) << c.what;
        EXPECT_EQ(BTN_focused_field(), c.focus) << c.what;
        frame({ui_release(0, 0)});
        frame(ui_type("!"));
        EXPECT_EQ(a, c.a_next) << c.what;
        EXPECT_EQ(b, c.b_next) << c.what;
        EXPECT_EQ(BTN_key_queue_count(), 0) << c.what;
    }
}

TEST_F(TwoFields, AlertKeepsKeysFromTheFields)
{
    ASSERT_TRUE(ui.ok()) << ui.why();
    frame({});
    frame(ui_tap(9, 9));
    OGL_screen.popup_type = 994;
    frame(ui_type("q"));
    OGL_screen.popup_type = 0;
    frame({});
    EXPECT_EQ(a, "alpha");
}

}   // namespace

namespace {

// A screen of text fields as OPTIONS and Pick Destination lay them out.
struct field_spec {
    const char* name;
    float x, y, width;
    int take_focus;
    std::string start;   // its text before each press
};

// A press on any row of a field's box as drawn, at the box's left margin
// or right of its text, held for a frame, then a key: the field that shows
// there takes the key, the caret at the start or the end of its text. Where two boxes
// overlap, the one drawn later covers the other and takes the press. The
// window gives a press on the pixel row y (from the bottom) as y + 1.
TEST(ButnFieldClick, APressAnywhereInTheDrawnBoxGoesToThatField)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    const std::vector<std::vector<field_spec>> screens = {
        {{"host", 85, 340, 455, 1, "127.0.0.1"}, {"port", 85, 320, 455, 1, "3128"}},
        {{"name", 450, 200, 310, 0, "Volnair 9 Demo"}},
    };
    for (const auto& fields : screens) {
        std::vector<std::string> texts(fields.size());
        auto draw_only = [&](size_t only) {
            for (size_t i = 0; i < fields.size(); ++i)
                if (only == fields.size() || only == i)
                    BTN_text_field(fields[i].x, fields[i].y, texts[i], 256, "", fields[i].width, fields[i].take_focus);
        };
        for (size_t i = 0; i < fields.size(); ++i)
            texts[i] = fields[i].start;
        // Each field's own rows, less those of the fields drawn over it.
        std::vector<std::vector<int>> shown(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            const int column = int(fields[i].x + fields[i].width / 2);
            shown[i] = ui_painted_rows([&] { draw_only(i); }, column);
            for (size_t later = i + 1; later < fields.size(); ++later)
                for (int y : ui_painted_rows([&] { draw_only(later); }, column))
                    std::erase(shown[i], y);
            ASSERT_GE(shown[i].size(), 18u) << fields[i].name;
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::vector<int>& rows = shown[i];
            const int top = rows.back(), middle = rows[rows.size() / 2], bottom = rows.front();
            const struct {
                int x;
                bool at_end;
            } columns[] = {{int(fields[i].x) - 5, false}, {int(fields[i].x + fields[i].width) - 2, true}};
            for (const int y : {top, middle, bottom})
                for (const auto& column : columns) {
                    BTN_drop_focus();
                    BTN_drop_keys();
                    for (size_t j = 0; j < fields.size(); ++j)
                        texts[j] = fields[j].start;
                    auto all = [&] { draw_only(fields.size()); };
                    ui_frame({}, all);
                    ui_frame({ui_move(column.x, y + 1), ui_press(column.x, y + 1)}, all);
                    ui_frame({}, all);   // held there: the caret stays
                    ui_frame({ui_release(column.x, y + 1)}, all);
                    ui_frame(ui_type("7"), all);
                    for (size_t j = 0; j < fields.size(); ++j) {
                        const std::string& s = fields[j].start;
                        const std::string want = j != i ? s : column.at_end ? s + "7" : "7" + s;
                        EXPECT_EQ(texts[j], want) << "press on the " << fields[i].name << " box at row " << y
                                                  << " (rows " << bottom << " to " << top << "), x "
                                                  << column.x << ": the " << fields[j].name << " field";
                    }
                }
        }
    }
    BTN_drop_focus();
    BTN_drop_keys();
}

}   // namespace

namespace {

// The folder pop-up's shape: a field that asks for the focus, its path
// selected, and an OK button drawn after it that takes the path.
TEST(ButnFieldPopUp, PathStartsSelectedPasteReplacesItOkTakesEveryKey)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    std::string path = "/home/", taken;
    auto popup = [&] {
        BTN_text_field(30, 300, path, 4096, "", 300, 1);
        if (BTN_button(180, 18, 80, 0, BTN_mode_normal, "OK", "-"))
            taken = path;
    };
    ui_frame({}, popup);
    CLIP_set_text("/data/");
    ui_frame(ui_tap('V', 0, PLAT_mod_ctrl), popup);
    EXPECT_EQ(path, "/data/");   // the selected path replaced, not added to
    ui_frame(ui_tap(39, 0), popup);   // Right: the caret after the pasted text
    ui_frame(join({ui_type("xyz"), {ui_move(180, 18), ui_press(180, 18)}}), popup);
    EXPECT_EQ(taken, "/data/xyz");
    ui_frame({ui_release(180, 18)}, popup);

    // Opened again at the same place, it starts with its path selected again.
    POPUP_set_type(POPUP_open);
    path = "/home/";
    ui_frame({}, popup);
    ui_frame(ui_type("q"), popup);
    EXPECT_EQ(path, "q");
    POPUP_set_type(0);
}

// How much pixel (x, y) differs between the field drawn at pulse 1 and at
// pulse 0: the caret's place when large.
int caret_contrast(const std::function<void()>& field, int x, int y)
{
    auto draw_with_pulse = [&](float pulse) {
        BTN_begin_frame();
        COLOR_table.pulse = pulse;
        field();
        return gl_read_pixel(x, y);
    };
    const GlPixel lit = draw_with_pulse(1.0f), dark = draw_with_pulse(0.0f);
    return std::abs(lit.r - dark.r) + std::abs(lit.g - dark.g) + std::abs(lit.b - dark.b);
}

// The caret is a line in colour 50 whose alpha is the colour table's pulse;
// a selection is filled in colour 62 behind the text.
TEST(ButnFieldLook, CaretFollowsThePulseAndSelectionIsFilled)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    std::string text;
    auto field = [&] { BTN_text_field(100, 300, text, 256, "", 200, 1); };
    ui_frame({}, field);   // focused, empty: the caret at the text's start
    EXPECT_GT(caret_contrast(field, 100, 303), 100);   // inside the field's line, x at the caret

    std::string other = "wide selection text";
    BTN_drop_focus();
    ui_frame({}, [&] { BTN_text_field(100, 250, other, 256, "", 200, 1); });   // all of it selected
    const GlPixel sel = gl_read_pixel(150, 250);
    EXPECT_GT(sel.r, 150) << sel.r << "," << sel.g << "," << sel.b;   // colour 62: orange
    EXPECT_LT(sel.b, 80);
}

// A text far wider than the field and its 1024 units of layout room (install
// names of 200 to 255 characters) stays on one line: with the caret at its
// end, the caret and the text before it show near the field's right edge.
TEST(ButnFieldLook, LongTextShowsAroundTheCaret)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    const int right = 450 + 310, caret_y = 203;
    // Pixels of the text's row left of the caret that differ from an empty field.
    auto ink_left_of_caret = [&](const std::vector<GlPixel>& blank) {
        int n = 0;
        for (int x = right - 60, i = 0; x < right - 2; ++x, ++i) {
            const GlPixel p = gl_read_pixel(x, caret_y);
            n += std::abs(p.r - blank[i].r) + std::abs(p.g - blank[i].g) + std::abs(p.b - blank[i].b) > 60;
        }
        return n;
    };
    std::string empty;
    BTN_drop_focus();
    ui_frame({}, [&] { BTN_text_field(450, 200, empty, 256, "", 310, 1); });
    std::vector<GlPixel> blank;
    for (int x = right - 60; x < right - 2; ++x)
        blank.push_back(gl_read_pixel(x, caret_y));

    for (const std::string& name : {std::string(200, 'm'), std::string(230, 'e'), std::string(255, 'W')}) {
        std::string text = name;
        auto field = [&] { BTN_text_field(450, 200, text, 256, "", 310, 1); };
        BTN_drop_focus();
        BTN_drop_keys();                     // as a screen change: the field comes afresh
        ui_frame({}, field);                 // all selected
        ui_frame(ui_tap(39, 0), field);      // Right: the caret at the end
        EXPECT_GT(ink_left_of_caret(blank), 5) << name.size() << " characters: no text left of the caret";
        // The caret keeps a margin from the frame, and the first character
        // shown is whole: it stands up to a character short of the width
        // less 4.
        int caret_x = 0;
        for (int x = right - 4; x > right - 20 && caret_x == 0; --x)
            if (caret_contrast(field, x, caret_y) > 100)
                caret_x = x;
        EXPECT_GT(caret_x, 0) << name.size() << " characters: no caret at the field's right edge";
        EXPECT_LT(caret_contrast(field, right, caret_y), 30) << name.size() << " characters: the caret on the border";
        EXPECT_EQ(text, name);
    }
    BTN_drop_focus();
}

// The one line's scroll follows the caret back: a text typed past the
// field's end and deleted again shows from the field's left end, and while
// it is scrolled nothing of it shows left of where an unscrolled text starts.
// Home and End move the caret to either end (with Shift, the selection's
// end).
TEST(ButnFieldScroll, ShrunkTextShowsAgainAndHomeEndMoveTheCaret)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    const int left = 450, bottom = 197, top = 209;
    std::string text;
    auto field = [&] { BTN_text_field(left, 200, text, 256, "", 310, 1); };
    BTN_drop_focus();
    BTN_drop_keys();
    ui_frame({}, field);
    std::vector<GlPixel> blank;
    for (int y = bottom; y < top; ++y)
        for (int x = left - 6; x < left + 30; ++x)
            blank.push_back(gl_read_pixel(x, y));
    // Pixels of the text's row in columns [x0, x1) that differ from the empty field.
    auto ink = [&](int x0, int x1) {
        int n = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = x0; x < x1; ++x) {
                const GlPixel p = gl_read_pixel(x, y), b = blank[size_t((y - bottom) * 36 + x - (left - 6))];
                n += std::abs(p.r - b.r) + std::abs(p.g - b.g) + std::abs(p.b - b.b) > 60;
            }
        return n;
    };

    ui_frame(ui_type("short"), field);
    const int short_ink = ink(left + 2, left + 20);   // left of the caret
    ASSERT_GT(short_ink, 20);
    std::vector<PLAT_message> backspaces;
    for (int i = 0; i < 100; ++i) {
        const auto tap = ui_tap(8, 8);
        backspaces.insert(backspaces.end(), tap.begin(), tap.end());
    }
    ui_frame(ui_type(std::string(100, 'W')), field);
    EXPECT_EQ(ink(left - 6, left), 0) << "the scrolled text reaches into the margin";
    ui_frame(backspaces, field);
    ASSERT_EQ(text, "short");
    EXPECT_EQ(ink(left + 2, left + 20), short_ink) << "the text stays scrolled off";

    struct {
        const char* keys;
        int vk, mods;
        const char* typed;
        const char* then;
    } const cases[] = {
        {"Home", 36, 0, "A", "Ashort"},
        {"End", 35, 0, "Z", "AshortZ"},
        {"Shift+Home", 36, PLAT_mod_shift, "Q", "Q"},
    };
    for (const auto& c : cases) {
        ui_frame(ui_tap(c.vk, 0, c.mods), field);
        ui_frame(ui_type(c.typed), field);
        EXPECT_EQ(text, c.then) << c.keys;
    }
    text = std::string(100, 'W');
    ui_frame(ui_tap(35, 0), field);
    ui_frame(ui_tap(36, 0), field);
    EXPECT_GT(ink(left + 2, left + 20), 20) << "Home shows the text's start";
    BTN_drop_focus();
}

}   // namespace
