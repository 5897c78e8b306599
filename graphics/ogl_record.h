// The frame's GL calls kept as words in one buffer while the frame skip
// records, run to GL when the frame is presented (OGL_record_run) or dropped
// unrun (OGL_record_clear). The buffer keeps its room between frames, so a
// dropped frame costs the drawing code and the copies into the buffer, and
// no allocation and no driver work. Every draw path calls GL through these
// wrappers; off the record they call GL at once. Queries (glIsEnabled, ...)
// and uploads are not recorded: they run at once, as they would have while a
// display list compiled; uploads flush the frame first (OGL_frame_flush).
// Main thread only.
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
};

// True while calls go into the buffer rather than to GL.
extern bool OGL_recording;
extern std::vector<uint32_t> OGL_record_words;

// Reads the recorded words in order.
struct OGL_record_reader {
    const uint32_t* at;

    uint32_t word() { return *at++; }
    GLint integer() { return GLint(*at++); }
    float number()
    {
        float v;
        std::memcpy(&v, at++, sizeof v);
        return v;
    }
    // The next `count` words as floats for GL to read (stored by memcpy from floats).
    const float* numbers(size_t count)
    {
        const float* p = reinterpret_cast<const float*>(at);
        at += count;
        return p;
    }
};

// The words of the op at `at`, its own word included; 0 for no op.
size_t OGL_record_op_words(const uint32_t* at);

// Runs the op at the reader to GL and moves past it.
void OGL_record_run_op(OGL_record_reader& r);

// Runs what was recorded, in order, and empties the buffer.
void OGL_record_run();
// Empties the buffer unrun; its room stays.
inline void OGL_record_clear()
{
    OGL_record_words.clear();
}

inline void ogl_put(uint32_t word)
{
    OGL_record_words.push_back(word);
}

inline void ogl_put(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    OGL_record_words.push_back(word);
}

inline void ogl_put(const float* values, size_t count)
{
    const size_t at = OGL_record_words.size();
    OGL_record_words.resize(at + count);
    std::memcpy(OGL_record_words.data() + at, values, count * sizeof(float));
}

inline void OGL_gl_switch(GLenum cap, bool on)
{
    if (!OGL_recording)
        on ? glEnable(cap) : glDisable(cap);
    else {
        ogl_put(uint32_t(on ? OGL_op_enable : OGL_op_disable));
        ogl_put(uint32_t(cap));
    }
}

// glActiveTextureARB through OGL_entry; nothing when it is missing.
void OGL_gl_active_texture(GLenum unit);

inline void OGL_gl_depth_mask(GLboolean on)
{
    if (!OGL_recording)
        return glDepthMask(on);
    ogl_put(uint32_t(OGL_op_depth_mask));
    ogl_put(uint32_t(on));
}

inline void OGL_gl_color(const float rgba[4])
{
    if (!OGL_recording)
        return glColor4fv(rgba);
    ogl_put(uint32_t(OGL_op_color));
    ogl_put(rgba, 4);
}

inline void OGL_gl_begin(GLenum mode)
{
    if (!OGL_recording)
        return glBegin(mode);
    ogl_put(uint32_t(OGL_op_begin));
    ogl_put(uint32_t(mode));
}

inline void OGL_gl_end()
{
    if (!OGL_recording)
        return glEnd();
    ogl_put(uint32_t(OGL_op_end));
}

inline void OGL_gl_vertex(float x, float y)
{
    if (!OGL_recording)
        return glVertex2f(x, y);
    ogl_put(uint32_t(OGL_op_vertex));
    ogl_put(x);
    ogl_put(y);
}

inline void OGL_gl_tex_coord(float s, float t)
{
    if (!OGL_recording)
        return glTexCoord2f(s, t);
    ogl_put(uint32_t(OGL_op_tex_coord));
    ogl_put(s);
    ogl_put(t);
}

inline void OGL_gl_clear_color(const float rgba[4])
{
    if (!OGL_recording)
        return glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    ogl_put(uint32_t(OGL_op_clear_color));
    ogl_put(rgba, 4);
}

inline void OGL_gl_clear(GLbitfield mask)
{
    if (!OGL_recording)
        return glClear(mask);
    ogl_put(uint32_t(OGL_op_clear));
    ogl_put(uint32_t(mask));
}

inline void OGL_gl_scissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!OGL_recording)
        return glScissor(x, y, width, height);
    ogl_put(uint32_t(OGL_op_scissor));
    for (GLint v : {x, y, GLint(width), GLint(height)})
        ogl_put(uint32_t(v));
}

inline void OGL_gl_viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!OGL_recording)
        return glViewport(x, y, width, height);
    ogl_put(uint32_t(OGL_op_viewport));
    for (GLint v : {x, y, GLint(width), GLint(height)})
        ogl_put(uint32_t(v));
}

inline void OGL_gl_bind_texture(GLenum target, GLuint name)
{
    if (!OGL_recording)
        return glBindTexture(target, name);
    ogl_put(uint32_t(OGL_op_bind_texture));
    ogl_put(uint32_t(target));
    ogl_put(uint32_t(name));
}

// glTexEnv* of GL_TEXTURE_ENV.
inline void OGL_gl_tex_env(GLenum pname, GLint value)
{
    if (!OGL_recording)
        return glTexEnvi(GL_TEXTURE_ENV, pname, value);
    ogl_put(uint32_t(OGL_op_tex_env_i));
    ogl_put(uint32_t(pname));
    ogl_put(uint32_t(value));
}

inline void OGL_gl_tex_env(GLenum pname, GLfloat value)
{
    if (!OGL_recording)
        return glTexEnvf(GL_TEXTURE_ENV, pname, value);
    ogl_put(uint32_t(OGL_op_tex_env_f));
    ogl_put(uint32_t(pname));
    ogl_put(value);
}

inline void OGL_gl_tex_env(GLenum pname, const GLfloat values[4])
{
    if (!OGL_recording)
        return glTexEnvfv(GL_TEXTURE_ENV, pname, values);
    ogl_put(uint32_t(OGL_op_tex_env_fv));
    ogl_put(uint32_t(pname));
    ogl_put(values, 4);
}

inline void OGL_gl_matrix_mode(GLenum mode)
{
    if (!OGL_recording)
        return glMatrixMode(mode);
    ogl_put(uint32_t(OGL_op_matrix_mode));
    ogl_put(uint32_t(mode));
}

inline void OGL_gl_load_identity()
{
    if (!OGL_recording)
        return glLoadIdentity();
    ogl_put(uint32_t(OGL_op_load_identity));
}

inline void OGL_gl_load_matrix(const float m[16])
{
    if (!OGL_recording)
        return glLoadMatrixf(m);
    ogl_put(uint32_t(OGL_op_load_matrix));
    ogl_put(m, 16);
}

// Quads of interleaved (s, t, x, y) vertices, `floats` floats in all, drawn
// as texture-coordinate and vertex arrays; the client array state is kept.
void OGL_gl_quad_array(const float* vertices, size_t floats);
