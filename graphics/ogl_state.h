// The GL state record OGL_state (hardware limits, the GL strings, the
// window's pixel-format settings and the rendering defaults). One global,
// zero before start-up: start-up writes the texture resolution and the
// multisample request, the window code the multisample level obtained,
// capability detection the limits and strings. Main thread only.
#pragma once

struct OGL_state_rec {
    float max_aniso = 0;            // the hardware's maximum anisotropic filtering, or 1.0
    int tex_units = 0;              // texture units; the state cache clamps to it
    int tex_image_units = 0;
    int tex_coord_sets = 0;
    const char* vendor = "";        // the GL strings, owned by GL; "" where GL gave none
    const char* renderer = "";
    const char* version = "";
    const char* extensions = "";
    int tex_res = 0;                // texture resolution; 5 is full
    int use_vsync1 = 0;             // swap interval = use_vsync1 + 2 x use_vsync2
    int use_vsync2 = 0;
    int alias_req = 0;              // multisample request, 0 to 4
    int alias_level = 0;            // multisample level obtained
    // Rendering defaults (OGL_init_state_defaults).
    int prefer_dds = 0;             // look for a ".dds" file first where compression allows
    int aniso_level = 0;            // min(whole max_aniso, 4)
    int use_glsl = 0;               // shading language on, not first generation
};
extern OGL_state_rec OGL_state;
