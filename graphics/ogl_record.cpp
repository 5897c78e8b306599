// The frame's GL calls recorded and run later: the op table and the buffer.
#include "graphics/ogl_record.h"

#include <cassert>

#include "graphics/ogl_caps.h"

// Turns each GL call, an op word followed by its arguments, either into an immediate call through
// the op table or into words at the end of one buffer. Starting empties the buffer and turns
// recording on, stopping only turns it off, and running steps through the words, calls GL for each
// op and then empties them. Nothing marks where an op begins: the next one is found only from the
// length of the one before, so the words written must agree with the table.
static struct {
    bool on = false;               // calls go into `words` rather than to GL
    std::vector<uint32_t> words;   // the ops recorded since the last start
} ogl_record;

// Read-only views of the two fields above, so other code sees each change without a call. A
// pointer into the words does not outlast the next recorded call, since growth may move the
// buffer.
const bool& OGL_recording = ogl_record.on;
const std::vector<uint32_t>& OGL_record_words = ogl_record.words;

namespace {

GLenum word(const uint32_t* a, int i)
{
    return GLenum(a[i]);
}

// Brings negative arguments back: -8 was stored as 0xFFFFFFF8 and the cast gives -8 again.
GLint integer(const uint32_t* a, int i)
{
    return GLint(a[i]);
}

// Copies the bits instead of converting the value: 1.0f is stored as 0x3F800000, which a plain
// cast would turn into 1065353216.0f.
float number(const uint32_t* a, int i)
{
    float v;
    std::memcpy(&v, a + i, sizeof v);
    return v;
}

// Floats for GL to read, stored by memcpy from floats.
const float* numbers(const uint32_t* a)
{
    return reinterpret_cast<const float*>(a);
}

// A vertex is four floats, s, t, x, y, so 16 floats give 4 vertices, one quad. GL has read the
// arrays by the time glDrawArrays returns, so the vertices may lie in the record's buffer, which
// is emptied afterwards. The push and pop keep the caller's array state.
void draw_quad_array(const float* vertices, size_t floats)
{
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), vertices);
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), vertices + 2);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(floats / 4));
    glPopClientAttrib();
}

void active_texture(const uint32_t* a)
{
    // Tested when the op runs, not when it is recorded, so the recorded words are the same with or
    // without the entry point.
    if (OGL_entry.glActiveTextureARB)
        OGL_entry.glActiveTextureARB(word(a, 0));
}

using part = OGL_op_part;
using slot = OGL_op_slot;
using view = OGL_op_view;

}  // namespace

// In the order of OGL_record_op.
constexpr OGL_op_info OGL_op_table[OGL_op_count] = {
    {OGL_op_enable, "glEnable", 2, part::none, slot::switch_cap, view::switch_cap,
     [](const uint32_t* a) { glEnable(word(a, 0)); }},
    {OGL_op_disable, "glDisable", 2, part::none, slot::switch_cap, view::switch_cap,
     [](const uint32_t* a) { glDisable(word(a, 0)); }},
    {OGL_op_active_texture, "glActiveTextureARB", 2, part::none, slot::unit, view::none, active_texture},
    {OGL_op_depth_mask, "glDepthMask", 2, part::none, slot::depth_mask, view::none,
     [](const uint32_t* a) { glDepthMask(GLboolean(a[0])); }},
    {OGL_op_color, "glColor4fv", 5, part::none, slot::color, view::none,
     [](const uint32_t* a) { glColor4fv(numbers(a)); }},
    {OGL_op_begin, "glBegin", 2, part::opens, slot::none, view::none, [](const uint32_t* a) { glBegin(word(a, 0)); }},
    {OGL_op_end, "glEnd", 1, part::closes, slot::none, view::none, [](const uint32_t*) { glEnd(); }},
    {OGL_op_vertex, "glVertex2f", 3, part::vertex, slot::none, view::none,
     [](const uint32_t* a) { glVertex2f(number(a, 0), number(a, 1)); }},
    {OGL_op_tex_coord, "glTexCoord2f", 3, part::inside, slot::none, view::none,
     [](const uint32_t* a) { glTexCoord2f(number(a, 0), number(a, 1)); }},
    {OGL_op_clear_color, "glClearColor", 5, part::none, slot::clear_color, view::none,
     [](const uint32_t* a) { glClearColor(number(a, 0), number(a, 1), number(a, 2), number(a, 3)); }},
    {OGL_op_clear, "glClear", 2, part::fills, slot::none, view::none, [](const uint32_t* a) { glClear(word(a, 0)); }},
    {OGL_op_scissor, "glScissor", 5, part::none, slot::scissor, view::scissor,
     [](const uint32_t* a) { glScissor(integer(a, 0), integer(a, 1), integer(a, 2), integer(a, 3)); }},
    {OGL_op_bind_texture, "glBindTexture", 3, part::none, slot::binding, view::none,
     [](const uint32_t* a) { glBindTexture(word(a, 0), word(a, 1)); }},
    {OGL_op_tex_env_i, "glTexEnvi", 3, part::none, slot::tex_env, view::none,
     [](const uint32_t* a) { glTexEnvi(GL_TEXTURE_ENV, word(a, 0), integer(a, 1)); }},
    {OGL_op_tex_env_f, "glTexEnvf", 3, part::none, slot::tex_env, view::none,
     [](const uint32_t* a) { glTexEnvf(GL_TEXTURE_ENV, word(a, 0), number(a, 1)); }},
    {OGL_op_tex_env_fv, "glTexEnvfv", 6, part::none, slot::tex_env, view::none,
     [](const uint32_t* a) { glTexEnvfv(GL_TEXTURE_ENV, word(a, 0), numbers(a + 1)); }},
    {OGL_op_matrix_mode, "glMatrixMode", 2, part::none, slot::matrix_mode, view::matrix_mode,
     [](const uint32_t* a) { glMatrixMode(word(a, 0)); }},
    {OGL_op_load_identity, "glLoadIdentity", 1, part::none, slot::matrix, view::identity,
     [](const uint32_t*) { glLoadIdentity(); }},
    {OGL_op_load_matrix, "glLoadMatrixf", 17, part::none, slot::matrix, view::matrix,
     [](const uint32_t* a) { glLoadMatrixf(numbers(a)); }},
    {OGL_op_viewport, "glViewport", 5, part::none, slot::viewport, view::viewport,
     [](const uint32_t* a) { glViewport(integer(a, 0), integer(a, 1), integer(a, 2), integer(a, 3)); }},
    {OGL_op_quad_array, "glDrawArrays", 0, part::array, slot::none, view::none,
     [](const uint32_t* a) { draw_quad_array(numbers(a + 1), a[0]); }},
};

// Runs while compiling. The table is indexed by the op word, so a swapped entry would run the
// wrong GL call; an op added to the enum alone leaves a zeroed last entry, which fails here.
static constexpr bool ogl_table_in_order()
{
    for (uint32_t op = 0; op < OGL_op_count; ++op)
        if (OGL_op_table[op].op != op || OGL_op_table[op].name == nullptr)
            return false;
    return true;
}
static_assert(ogl_table_in_order(), "one entry for each op, in the order of OGL_record_op");

void OGL_record_start()
{
    ogl_record.words.clear();
    ogl_record.on = true;
}

void OGL_record_stop()
{
    ogl_record.on = false;
}

size_t OGL_record_op_words(const uint32_t* at, size_t left)
{
    const OGL_op_info* op = left > 0 ? OGL_op_of(at[0]) : nullptr;
    if (op == nullptr)
        return 0;
    // A quad array's length is its op word, its count word and the floats: 16 floats make 18
    // words. If the count word itself is cut off, the length becomes the largest size_t, which
    // cannot fit in the one word left, and the result is 0.
    const size_t words = op->words != 0 ? op->words : left > 1 ? 2 + size_t(at[1]) : ~size_t(0);
    return words <= left ? words : 0;
}

size_t OGL_record_run_op(const uint32_t* at)
{
    const OGL_op_info& op = OGL_op_table[at[0]];
    op.run(at + 1);
    return op.words != 0 ? op.words : 2 + size_t(at[1]);
}

void OGL_record_run()
{
    // The pointers hold through the loop because the table's runners call GL directly and add
    // nothing to the buffer, even while recording is on.
    const uint32_t* at = ogl_record.words.data();
    const uint32_t* end = at + ogl_record.words.size();
    while (at < end)
        at += OGL_record_run_op(at);
    OGL_record_clear();
}

void OGL_record_clear()
{
    ogl_record.words.clear();
}

void OGL_record_call(const uint32_t* words, size_t count)
{
    // The run steps by the table's length, not by the count inserted here, so a wrong count would
    // make it read every later op from the wrong word.
    assert(OGL_record_op_words(words, count) == count && "the wrapper writes the op's words");
    if (!ogl_record.on)
        return OGL_op_table[words[0]].run(words + 1);
    ogl_record.words.insert(ogl_record.words.end(), words, words + count);
}

void OGL_gl_quad_array(const float* vertices, size_t floats)
{
    if (!ogl_record.on)
        return draw_quad_array(vertices, floats);
    // Written straight into the grown buffer, because the length varies and a temporary array
    // would mean a second copy.
    std::vector<uint32_t>& w = ogl_record.words;
    const size_t at = w.size();
    w.resize(at + 2 + floats);
    w[at] = OGL_op_quad_array;
    w[at + 1] = uint32_t(floats);
    // The address is taken after the resize, which may have moved the words.
    std::memcpy(w.data() + at + 2, vertices, floats * sizeof(float));
}
