// The capability record OGL_caps: what the program knows of the OpenGL it
// runs on, the extension entry points looked up at run time (null when not
// loaded), one flag per feature (0 or 1) and the largest texture side; and
// beside it OGL_entry, the multitexture and 3D-texture entry points that
// drawing calls directly. Both are built with their defaults before start-up
// and filled once by capability detection; afterwards they are read-only,
// except that threaded GL can still be switched off. Main thread only.
#pragma once

#include <functional>

#include "graphics/ogl_caps_procs.h"
#include "graphics/ogl_gl.h"

#define OGL_CAPS_PROC_FIELD(type, name) type name = nullptr;

struct OGL_caps_rec {
    OGL_PROCS_VBO(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_VPROG(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_OCCLUDE(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_SHADOBJ(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_VSHADER(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_GSHADER(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_BUNIFORM(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_FBO(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_BLIT(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_TEXCOMP(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_SBLENDF(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_SBLENDE(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_DRAWBUF(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_DRAWBUF2(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_INSTANCE(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_TWOSTENCIL(OGL_CAPS_PROC_FIELD)
    OGL_PROCS_SEPSTENCIL(OGL_CAPS_PROC_FIELD)

    int multitex_avail = 0;         // multitexturing
    int tex_clamp_avail = 0;        // clamp-to-edge wrapping
    int add_env_avail = 0;          // additive texture environment
    int combine_avail = 0;          // combine texture environment
    int dis_fog_avail = 0;          // fog by eye distance
    int instance_avail = 0;         // instanced drawing
    int two_side_stencil_avail = 0; // one-call two-sided stencil
    int sep_stencil_avail = 0;      // separate front and back stencil
    int tex_comp_avail = 0;         // compressed textures
    int vbo_avail = 0;              // vertex buffer objects
    int pbo_avail = 0;              // pixel buffer objects
    int vprog_avail = 0;            // assembly vertex programs
    int fprog_avail = 0;            // assembly fragment programs
    int automini_avail = 0;         // hardware mipmap generation
    int aniso_avail = 0;            // anisotropic filtering
    int fsaa_avail = 0;             // multisampling
    int sprites_avail = 0;          // point sprites
    int depth_tex_avail = 0;        // depth textures with shadow comparison
    int occlude_avail = 0;          // occlusion queries
    int shad_objs_avail = 0;        // shader objects
    int vshader_avail = 0;          // vertex shaders
    int fshader_avail = 0;          // fragment shaders
    int gshader_avail = 0;          // geometry shaders
    int buniform_avail = 0;         // bindable uniforms
    int glsl_avail = 0;             // the shading language
    int first_gen_shaders = 0;      // first-generation shader hardware: keep shaders simple
    int glsl_version = 0;           // 100, 110 or 120; 0 without the shading language
    int shad_lod_avail = 0;         // level of detail chosen by the shader
    int framebuf_avail = 0;         // framebuffer objects
    int frameblit_avail = 0;        // framebuffer blits
    int sblendf_avail = 0;          // separate blend functions
    int sblende_avail = 0;          // separate blend equations
    int drawbuf_avail = 0;          // several draw buffers
    int drawbuf2_avail = 0;         // per-buffer blend and colour masks
    int packed_stencil = 0;         // packed depth-stencil
    int texture_rg = 0;             // one- and two-channel texture formats
    int framebuffer_srgb = 0;       // sRGB framebuffers
    int tex_float_avail = 0;        // floating-point textures
    int threaded_avail = 1;         // GL contexts shared with worker threads
    int non_pots_avail = 0;         // textures of any size
    int idx_vram_avail = 1;         // index buffers in video memory
    int subtex_avail = 1;           // replacing a texture's pixels in place
    int max_tex_size = 0;           // largest texture side, pixels
};
extern OGL_caps_rec OGL_caps;

// The entry points drawing calls directly; null until detection, and a
// missing one stays null. They carry the GL functions' own names inside
// this record, since the GL header declares those names as functions.
struct OGL_entry_rec {
    OGL_PROCS_GLOBAL(OGL_CAPS_PROC_FIELD)
};
extern OGL_entry_rec OGL_entry;

// A window-system lookup of a GL entry point by name; null when none.
using OGL_proc_lookup = std::function<void*(const char* name)>;

// The entry point of `name` through the platform's lookup; when it has none
// and the name ends in "ARB" or "EXT", the answer for the name without that
// ending (the core name), null or not. Nothing in this program calls it.
void* OGL_get_proc(const char* name);

// The same rule over any lookup.
void* OGL_get_proc_from(const OGL_proc_lookup& lookup, const char* name);
