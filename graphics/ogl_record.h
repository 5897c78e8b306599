// The frame's GL calls kept as words in one buffer while the frame skip
// records, run to GL when the frame is presented (OGL_record_run) or dropped
// unrun (OGL_record_clear). The buffer keeps its room between frames, so a
// dropped frame costs the drawing code and the copies into the buffer, and
// no allocation and no driver work. Every draw path calls GL through these
// wrappers; off the record they call GL at once. Queries (glIsEnabled, ...)
// and uploads are not recorded: they run at once, as they would have while a
// display list compiled; uploads flush the frame first (OGL_frame_flush).
// Each op has one entry in OGL_op_table: its words, what it is to a reader
// and how it runs; the length, the runner and the damage scan read it, so
// an op is added there and in its wrapper. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/ogl_gl.h"

enum OGL_record_op : uint32_t {
    OGL_op_enable, OGL_op_disable, OGL_op_active_texture, OGL_op_depth_mask, OGL_op_color,
    OGL_op_begin, OGL_op_end, OGL_op_vertex, OGL_op_tex_coord, OGL_op_clear_color, OGL_op_clear,
    OGL_op_scissor, OGL_op_bind_texture, OGL_op_tex_env_i, OGL_op_tex_env_f, OGL_op_tex_env_fv,
    OGL_op_matrix_mode, OGL_op_load_identity, OGL_op_load_matrix, OGL_op_viewport, OGL_op_quad_array,
    OGL_op_count
};

// An op's part in the drawings of a record.
enum class OGL_op_part : uint8_t {
    none,     // sets state only
    opens,    // starts a begin-end run
    inside,   // belongs to the open run and paints nothing itself (a texture coordinate)
    vertex,   // a vertex of the open run: (x, y)
    closes,   // ends the open run
    array,    // a drawing of its own: quads of (s, t, x, y) floats after a count
    fills,    // a drawing of its own over the scissor box, or the whole window
};

// The GL state an op sets: each value is one slot, kept by the damage scan.
// Slots of a kind are told apart by the op's first argument where the kind
// says so (a switch's capability, a binding's target, an environment name).
enum class OGL_op_slot : uint8_t {
    none, switch_cap, unit, depth_mask, color, clear_color, scissor, viewport, binding, tex_env,
    matrix_mode, matrix,
};

// What an op does to what places vertices in the window and clips them.
enum class OGL_op_view : uint8_t { none, switch_cap, scissor, viewport, matrix_mode, identity, matrix };

struct OGL_op_info {
    OGL_record_op op;
    const char* name;       // the GL call it stands for
    uint32_t words;         // with the op's own word; 0: 2 + the count in its first argument
    OGL_op_part part;
    OGL_op_slot slot;
    OGL_op_view view;
    void (*run)(const uint32_t* args);   // calls GL with the op's arguments

    bool sets_state() const { return slot != OGL_op_slot::none; }
    bool draws() const { return part != OGL_op_part::none && part != OGL_op_part::inside; }
    bool moves_view() const { return view != OGL_op_view::none; }
};
extern const OGL_op_info OGL_op_table[OGL_op_count];

// The entry of the op word `word`; null for a word that is no op.
inline const OGL_op_info* OGL_op_of(uint32_t word)
{
    return word < OGL_op_count ? &OGL_op_table[word] : nullptr;
}

// True while calls go into the buffer rather than to GL. Only
// OGL_record_start and OGL_record_stop change it.
extern const bool& OGL_recording;
// What was recorded since the last start; emptied by OGL_record_clear.
extern const std::vector<uint32_t>& OGL_record_words;

// Empties the buffer (its room stays) and records from now on.
void OGL_record_start();
// Calls go to GL again; what was recorded stays for OGL_record_run or OGL_record_clear.
void OGL_record_stop();

// The words of the op at `at`, its own word included, when `left` words
// (from `at` on) hold it; 0 for no op or one cut short.
size_t OGL_record_op_words(const uint32_t* at, size_t left);

// Runs the op at `at` (the words are whole) to GL; returns the op's words.
size_t OGL_record_run_op(const uint32_t* at);

// Runs what was recorded, in order, and empties the buffer.
void OGL_record_run();
// Empties the buffer unrun; its room stays.
void OGL_record_clear();

// Records the op `words[0]` with its arguments, `count` words in all, or
// runs it at once off the record. The count is the op's (asserted).
void OGL_record_call(const uint32_t* words, size_t count);

inline uint32_t ogl_word(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

inline void OGL_gl_switch(GLenum cap, bool on)
{
    const uint32_t w[] = {on ? OGL_op_enable : OGL_op_disable, cap};
    OGL_record_call(w, 2);
}

// glActiveTextureARB through OGL_entry; nothing when it is missing.
inline void OGL_gl_active_texture(GLenum unit)
{
    const uint32_t w[] = {OGL_op_active_texture, unit};
    OGL_record_call(w, 2);
}

inline void OGL_gl_depth_mask(GLboolean on)
{
    const uint32_t w[] = {OGL_op_depth_mask, on};
    OGL_record_call(w, 2);
}

inline void OGL_gl_color(const float rgba[4])
{
    const uint32_t w[] = {OGL_op_color, ogl_word(rgba[0]), ogl_word(rgba[1]), ogl_word(rgba[2]), ogl_word(rgba[3])};
    OGL_record_call(w, 5);
}

inline void OGL_gl_begin(GLenum mode)
{
    const uint32_t w[] = {OGL_op_begin, mode};
    OGL_record_call(w, 2);
}

inline void OGL_gl_end()
{
    const uint32_t w[] = {OGL_op_end};
    OGL_record_call(w, 1);
}

inline void OGL_gl_vertex(float x, float y)
{
    const uint32_t w[] = {OGL_op_vertex, ogl_word(x), ogl_word(y)};
    OGL_record_call(w, 3);
}

inline void OGL_gl_tex_coord(float s, float t)
{
    const uint32_t w[] = {OGL_op_tex_coord, ogl_word(s), ogl_word(t)};
    OGL_record_call(w, 3);
}

inline void OGL_gl_clear_color(const float rgba[4])
{
    const uint32_t w[] = {OGL_op_clear_color, ogl_word(rgba[0]), ogl_word(rgba[1]), ogl_word(rgba[2]),
                          ogl_word(rgba[3])};
    OGL_record_call(w, 5);
}

inline void OGL_gl_clear(GLbitfield mask)
{
    const uint32_t w[] = {OGL_op_clear, mask};
    OGL_record_call(w, 2);
}

inline void OGL_gl_scissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    const uint32_t w[] = {OGL_op_scissor, uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)};
    OGL_record_call(w, 5);
}

inline void OGL_gl_viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    const uint32_t w[] = {OGL_op_viewport, uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)};
    OGL_record_call(w, 5);
}

inline void OGL_gl_bind_texture(GLenum target, GLuint name)
{
    const uint32_t w[] = {OGL_op_bind_texture, target, name};
    OGL_record_call(w, 3);
}

// glTexEnv* of GL_TEXTURE_ENV.
inline void OGL_gl_tex_env(GLenum pname, GLint value)
{
    const uint32_t w[] = {OGL_op_tex_env_i, pname, uint32_t(value)};
    OGL_record_call(w, 3);
}

inline void OGL_gl_tex_env(GLenum pname, GLfloat value)
{
    const uint32_t w[] = {OGL_op_tex_env_f, pname, ogl_word(value)};
    OGL_record_call(w, 3);
}

inline void OGL_gl_tex_env(GLenum pname, const GLfloat values[4])
{
    const uint32_t w[] = {OGL_op_tex_env_fv, pname, ogl_word(values[0]), ogl_word(values[1]), ogl_word(values[2]),
                          ogl_word(values[3])};
    OGL_record_call(w, 6);
}

inline void OGL_gl_matrix_mode(GLenum mode)
{
    const uint32_t w[] = {OGL_op_matrix_mode, mode};
    OGL_record_call(w, 2);
}

inline void OGL_gl_load_identity()
{
    const uint32_t w[] = {OGL_op_load_identity};
    OGL_record_call(w, 1);
}

inline void OGL_gl_load_matrix(const float m[16])
{
    uint32_t w[17] = {OGL_op_load_matrix};
    std::memcpy(w + 1, m, 16 * sizeof(float));
    OGL_record_call(w, 17);
}

// Quads of interleaved (s, t, x, y) vertices, `floats` floats in all, drawn
// as texture-coordinate and vertex arrays; the client array state is kept.
void OGL_gl_quad_array(const float* vertices, size_t floats);
