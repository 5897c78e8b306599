// The frame's GL calls recorded and run later.
#include "graphics/ogl_record.h"

#include "graphics/ogl_caps.h"

bool OGL_recording = false;
std::vector<uint32_t> OGL_record_words;

void OGL_gl_active_texture(GLenum unit)
{
    if (OGL_recording) {
        ogl_put(uint32_t(OGL_op_active_texture));
        ogl_put(uint32_t(unit));
    } else if (OGL_entry.glActiveTextureARB) {
        OGL_entry.glActiveTextureARB(unit);
    }
}

static void ogl_draw_quad_array(const float* vertices, size_t floats)
{
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), vertices);
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), vertices + 2);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(floats / 4));
    glPopClientAttrib();
}

void OGL_gl_quad_array(const float* vertices, size_t floats)
{
    if (!OGL_recording)
        return ogl_draw_quad_array(vertices, floats);
    ogl_put(uint32_t(OGL_op_quad_array));
    ogl_put(uint32_t(floats));
    ogl_put(vertices, floats);
}

size_t OGL_record_op_words(const uint32_t* at)
{
    switch (at[0]) {
    case OGL_op_load_identity:
    case OGL_op_end: return 1;
    case OGL_op_enable:
    case OGL_op_disable:
    case OGL_op_active_texture:
    case OGL_op_depth_mask:
    case OGL_op_begin:
    case OGL_op_clear:
    case OGL_op_matrix_mode: return 2;
    case OGL_op_vertex:
    case OGL_op_tex_coord:
    case OGL_op_bind_texture:
    case OGL_op_tex_env_i:
    case OGL_op_tex_env_f: return 3;
    case OGL_op_color:
    case OGL_op_clear_color:
    case OGL_op_scissor:
    case OGL_op_viewport: return 5;
    case OGL_op_tex_env_fv: return 6;
    case OGL_op_load_matrix: return 17;
    case OGL_op_quad_array: return 2 + size_t(at[1]);
    default: return 0;
    }
}

void OGL_record_run_op(OGL_record_reader& r)
{
    switch (r.word()) {
    case OGL_op_enable: glEnable(r.word()); break;
    case OGL_op_disable: glDisable(r.word()); break;
    case OGL_op_active_texture:
        if (OGL_entry.glActiveTextureARB)
            OGL_entry.glActiveTextureARB(r.word());
        else
            r.word();
        break;
    case OGL_op_depth_mask: glDepthMask(GLboolean(r.word())); break;
    case OGL_op_color: glColor4fv(r.numbers(4)); break;
    case OGL_op_begin: glBegin(r.word()); break;
    case OGL_op_end: glEnd(); break;
    case OGL_op_vertex: { const float x = r.number(), y = r.number(); glVertex2f(x, y); break; }
    case OGL_op_tex_coord: { const float s = r.number(), t = r.number(); glTexCoord2f(s, t); break; }
    case OGL_op_clear_color: { const float c0 = r.number(), c1 = r.number(), c2 = r.number(), c3 = r.number(); glClearColor(c0, c1, c2, c3); break; }
    case OGL_op_clear: glClear(r.word()); break;
    case OGL_op_scissor: { const GLint x = r.integer(), y = r.integer(), w = r.integer(), h = r.integer(); glScissor(x, y, w, h); break; }
    case OGL_op_viewport: { const GLint x = r.integer(), y = r.integer(), w = r.integer(), h = r.integer(); glViewport(x, y, w, h); break; }
    case OGL_op_bind_texture: { const GLenum target = r.word(); glBindTexture(target, r.word()); break; }
    case OGL_op_tex_env_i: { const GLenum pname = r.word(); glTexEnvi(GL_TEXTURE_ENV, pname, r.integer()); break; }
    case OGL_op_tex_env_f: { const GLenum pname = r.word(); glTexEnvf(GL_TEXTURE_ENV, pname, r.number()); break; }
    case OGL_op_tex_env_fv: { const GLenum pname = r.word(); glTexEnvfv(GL_TEXTURE_ENV, pname, r.numbers(4)); break; }
    case OGL_op_matrix_mode: glMatrixMode(r.word()); break;
    case OGL_op_load_identity: glLoadIdentity(); break;
    case OGL_op_load_matrix: glLoadMatrixf(r.numbers(16)); break;
    case OGL_op_quad_array: { const size_t floats = r.word(); ogl_draw_quad_array(r.numbers(floats), floats); break; }
    }
}

void OGL_record_run()
{
    OGL_record_reader r{OGL_record_words.data()};
    const uint32_t* end = r.at + OGL_record_words.size();
    while (r.at < end)
        OGL_record_run_op(r);
    OGL_record_clear();
}
