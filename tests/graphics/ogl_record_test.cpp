// The op table against its readers: each wrapper records the words its
// entry gives, the runner moves by them, calls GL as the entry says and in
// the recorded order, and the damage scan takes a drawing, a state or a
// view from the entry.
#include "graphics/ogl_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "graphics/ogl_damage.h"
#include "tests/support/gl_window.h"
#include "tests/support/record_fixture.h"

namespace {

// These fractions are exact in binary floating point, so the colour read back from GL can be
// compared for equality without a tolerance.
const float rgba[4] = {0.25f, 0.5f, 0.75f, 1.0f};
// Column-major as GL takes it: the last four numbers are the translation, 3 across and 4 up. It
// has to differ from the identity, as the scan test expects this matrix to move the bar's box.
const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
const float quads[8] = {0, 0, 10, 10, 1, 0, 20, 10};

// Every op, through its wrapper, in table order.
const struct {
    // The op the wrapper is expected to record; the tests compare it with the first recorded word
    // and use it as the index into OGL_op_table.
    OGL_record_op op;
    std::function<void()> write;
} writers[] = {
    {OGL_op_enable, [] { OGL_gl_switch(GL_BLEND, true); }},
    {OGL_op_disable, [] { OGL_gl_switch(GL_BLEND, false); }},
    {OGL_op_active_texture, [] { OGL_gl_active_texture(GL_TEXTURE0); }},
    {OGL_op_depth_mask, [] { OGL_gl_depth_mask(GL_FALSE); }},
    {OGL_op_color, [] { OGL_gl_color(rgba); }},
    {OGL_op_begin, [] { OGL_gl_begin(GL_QUADS); }},
    {OGL_op_end, [] { OGL_gl_end(); }},
    {OGL_op_vertex, [] { OGL_gl_vertex(1, 2); }},
    {OGL_op_tex_coord, [] { OGL_gl_tex_coord(0.5f, 1); }},
    {OGL_op_clear_color, [] { OGL_gl_clear_color(rgba); }},
    {OGL_op_clear, [] { OGL_gl_clear(GL_COLOR_BUFFER_BIT); }},
    {OGL_op_scissor, [] { OGL_gl_scissor(1, 2, 30, 40); }},
    {OGL_op_bind_texture, [] { OGL_gl_bind_texture(GL_TEXTURE_2D, 0); }},
    {OGL_op_tex_env_i, [] { OGL_gl_tex_env(GL_TEXTURE_ENV_MODE, GLint(GL_MODULATE)); }},
    {OGL_op_tex_env_f, [] { OGL_gl_tex_env(GL_RGB_SCALE, 1.0f); }},
    {OGL_op_tex_env_fv, [] { OGL_gl_tex_env(GL_TEXTURE_ENV_COLOR, rgba); }},
    {OGL_op_matrix_mode, [] { OGL_gl_matrix_mode(GL_MODELVIEW); }},
    {OGL_op_load_identity, [] { OGL_gl_load_identity(); }},
    {OGL_op_load_matrix, [] { OGL_gl_load_matrix(matrix); }},
    {OGL_op_viewport, [] { OGL_gl_viewport(0, 0, 800, 600); }},
    {OGL_op_quad_array, [] { OGL_gl_quad_array(quads, 8); }},
};

TEST(OglRecord, EachWrapperWritesTheWordsOfItsEntry)
{
    // An op added to the enum without a row in writers fails here, before the loops below could
    // pass over it unnoticed.
    ASSERT_EQ(std::size(writers), size_t(OGL_op_count)) << "a wrapper for every op";
    std::set<std::string> names;
    for (const auto& w : writers) {
        const OGL_op_info* info = OGL_op_of(w.op);
        ASSERT_NE(info, nullptr);
        // insert gives false in second when the name is already in the set, so two entries sharing
        // a name, or one op listed twice, are caught.
        EXPECT_TRUE(names.insert(info->name).second) << info->name << " twice";
        const auto words = recorded(w.write);
        ASSERT_FALSE(words.empty()) << info->name;
        EXPECT_EQ(words[0], uint32_t(w.op)) << info->name;
        // The length worked out from the entry must be exactly what the wrapper wrote. With one
        // word fewer the answer must be 0, so a reader stops at a cut-off op instead of reading
        // past the end of the words.
        EXPECT_EQ(OGL_record_op_words(words.data(), words.size()), words.size()) << info->name;
        EXPECT_EQ(OGL_record_op_words(words.data(), words.size() - 1), 0u) << info->name << " cut short";
    }
    // OGL_op_count is one past the last op, so it stands for an unknown code: it has no entry and
    // its length is 0.
    const uint32_t no_op[2] = {OGL_op_count, 0};
    EXPECT_EQ(OGL_op_of(OGL_op_count), nullptr);
    EXPECT_EQ(OGL_record_op_words(no_op, 2), 0u);
}

// The kinds the readers go by, for every op.
TEST(OglRecord, EntriesSayWhatEachOpIs)
{
    for (const auto& w : writers) {
        const OGL_op_info& op = OGL_op_table[w.op];
        // The two sides are bools, so unequal means exactly one holds: an op either sets state or
        // is part of a drawing, not both and not neither.
        EXPECT_NE(op.sets_state(), op.part != OGL_op_part::none) << op.name << ": a drawing op or a state op";
        // This reads as an implication: an op that moves the view must also be one that sets
        // state.
        EXPECT_TRUE(op.sets_state() || !op.moves_view()) << op.name << ": the view is state";
    }
    EXPECT_TRUE(OGL_op_table[OGL_op_clear].draws());
    EXPECT_TRUE(OGL_op_table[OGL_op_vertex].draws());
    EXPECT_FALSE(OGL_op_table[OGL_op_tex_coord].draws());
    EXPECT_TRUE(OGL_op_table[OGL_op_scissor].moves_view());
    EXPECT_FALSE(OGL_op_table[OGL_op_color].moves_view());
}

// The scan reads each state op as a change of state: a bar after it is
// drawn in another state, and a view op moves or clips what follows.
TEST(OglRecord, TheScanTakesStateAndViewFromTheTable)
{
    const OGL_box window{0, 0, 800, 600};
    // Two opposite corners are enough here, since the words are only scanned for their box and not
    // run; GL itself would draw nothing from a quad with two vertices.
    const auto bar = [] {
        OGL_gl_begin(GL_QUADS);
        OGL_gl_vertex(100, 100);
        OGL_gl_vertex(200, 150);
        OGL_gl_end();
    };
    // Records the given op followed by the bar and scans both from fresh slots, so that two
    // results differ only through the op put before the bar.
    const auto scan = [&](const std::function<void()>& before) {
        const auto words = recorded([&] {
            before();
            bar();
        });
        OGL_view_state clipped = ui_view();   // the scissor box counts while the test is on
        clipped.scissor_on = true;
        OGL_state_slots slots;
        std::vector<OGL_drawing> out;
        EXPECT_TRUE(OGL_damage_scan(words.data(), words.size(), clipped, window, slots, out));
        return out;
    };
    // The bar with nothing set before it is the yardstick for the hashes and boxes below.
    const auto plain = scan([] {});
    ASSERT_EQ(plain.size(), 1u);
    for (const auto& w : writers) {
        const OGL_op_info& op = OGL_op_table[w.op];
        // Drawing ops are left out: they would add a drawing of their own or, like a begin, leave
        // a primitive open in front of the bar's own begin.
        if (!op.sets_state())
            continue;
        const auto after = scan(w.write);
        ASSERT_EQ(after.size(), 1u) << op.name;
        // Turning blending off counts as a change as well, because the plain bar was scanned with
        // no blend setting recorded at all.
        EXPECT_NE(after[0].hash, plain[0].hash) << op.name << " changes the state the bar is drawn in";
    }
    EXPECT_NE(scan([] { OGL_gl_load_matrix(matrix); })[0].box.x0, plain[0].box.x0) << "a matrix moves it";
    const auto drawings = recorded([] {
        OGL_gl_clear(GL_COLOR_BUFFER_BIT);
        OGL_gl_quad_array(quads, 8);
    });
    OGL_state_slots slots;
    std::vector<OGL_drawing> out;
    EXPECT_TRUE(OGL_damage_scan(drawings.data(), drawings.size(), ui_view(), window, slots, out));
    EXPECT_EQ(out.size(), 2u) << "a clear and a quad array are drawings of their own";
    // The op is recorded with no begin before it, and the scan reports such a list by returning
    // false.
    const auto stray = recorded([] { OGL_gl_tex_coord(0, 0); });
    EXPECT_FALSE(OGL_damage_scan(stray.data(), stray.size(), ui_view(), window, slots, out))
        << "a texture coordinate belongs inside a begin-end run";
}

// The runner moves by the table's words and makes the calls it names.
TEST(OglRecord, TheRunnerCallsGlAsTheEntriesSay)
{
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    for (const auto& w : writers) {
        // Alone these would upset the error check: glEnd without a glBegin is an error, and
        // glGetError may not be called between the two.
        if (w.op == OGL_op_begin || w.op == OGL_op_end || w.op == OGL_op_vertex)
            continue;   // run below, as a whole primitive
        const auto words = recorded(w.write);
        // The runner returns how many words it moved on by, which must be the full length the
        // wrapper recorded; falling short or going too far would make it read the next op from the
        // wrong word.
        EXPECT_EQ(OGL_record_run_op(words.data()), words.size()) << OGL_op_table[w.op].name;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << OGL_op_table[w.op].name;
    }
    // The wrappers between start and stop only fill the word list; the GL calls come with
    // OGL_record_run, which also leaves the list empty. The state is therefore read back after the
    // run.
    OGL_record_start();
    OGL_gl_color(rgba);
    OGL_gl_switch(GL_SCISSOR_TEST, true);
    OGL_gl_scissor(1, 2, 30, 40);
    OGL_gl_begin(GL_LINES);
    OGL_gl_vertex(1, 2);
    OGL_gl_vertex(3, 4);
    OGL_gl_end();
    OGL_record_stop();
    OGL_record_run();
    EXPECT_TRUE(OGL_record_words.empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    float color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(std::vector<float>(color, color + 4), std::vector<float>(rgba, rgba + 4));
    int box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{1, 2, 30, 40}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The recorded list left the scissor test on, so it is switched off again once checked.
    glDisable(GL_SCISSOR_TEST);
}

// The run keeps the recorded order: of two settings of one state the later
// holds, whichever order they came in.
TEST(OglRecord, TheRunKeepsTheRecordedOrder)
{
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    const float other[4] = {1, 0, 0, 1};
    // The second row swaps the first, so a run that sorted the ops by value or kept the first
    // setting would fail at least one of them. With a single row, a wrong order could still happen
    // to end on the expected colour.
    const struct {
        const float* first;
        const float* last;
        bool scissor_first, scissor_last;
    } orders[] = {{rgba, other, true, false}, {other, rgba, false, true}};
    for (const auto& o : orders) {
        OGL_record_start();
        OGL_gl_color(o.first);
        OGL_gl_switch(GL_SCISSOR_TEST, o.scissor_first);
        OGL_gl_color(o.last);
        OGL_gl_switch(GL_SCISSOR_TEST, o.scissor_last);
        OGL_record_stop();
        OGL_record_run();
        float color[4];
        glGetFloatv(GL_CURRENT_COLOR, color);
        // Equality without a tolerance is fine here too, as both colours are made of exact binary
        // fractions.
        EXPECT_EQ(std::vector<float>(color, color + 4), std::vector<float>(o.last, o.last + 4));
        EXPECT_EQ(bool(glIsEnabled(GL_SCISSOR_TEST)), o.scissor_last);
    }
    glDisable(GL_SCISSOR_TEST);
}

}   // namespace
