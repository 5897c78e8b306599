// Capability detection, the capability log and the hardware checks.
#include "graphics/ogl_extensions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "core/hl_alert.h"
#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "core/hl_vars.h"
#include "files/lang.h"
#include "graphics/ogl_gl.h"
#include "platform/plat_window.h"

// Where the notices send the user; the maker's own addresses.
static const char* const ogl_support_mail = "support@quennard-research.example";
static const char* const ogl_web_site = "www.quennard-research.example";

// Named only: frame buffers are never flushed per frame, and nothing reads it.
static DREF_var_owned ogl_fbo_flush_per_frame("fbo/flush_per_frame", 2, int32_t(0));

// One detection run: its inputs, the record it fills and what it writes.
namespace {
// Holds references to the caller's records, so what the steps write lands straight in the caller's
// caps, state and notices. The steps share it and run in the order OGL_detect calls them; limits
// that a step skips keep the defaults given here and are logged that way.
struct ogl_run {
    const char* vendor;
    const char* renderer;
    const char* version;
    const char* ext;
    OGL_gl_source& gl;
    const CMD_option_map& options;
    OGL_caps_rec& caps;
    OGL_state_rec& state;
    std::ostringstream log;
    std::vector<OGL_notice>& notices;
    // Hundreds for the major number and tens for the minor, as OGL_version_number builds it.
    int v = 100;                  // the version number
    int vprog_instr = 0;          // program and shader limits, for the log
    int fprog_instr[4] = {};
    int vshader_limits[5] = {};
    int fragment_uniforms = 0;
    // Stays "n/a" when GLSL is already off by the time ogl_program_limits runs.
    std::string glsl_text = "n/a";
    float point_size = 0;

    // Only the presence of an option counts; a value given with it is ignored here.
    bool has(const char* option) const { return options.count(option) != 0; }
    // Looks for the name anywhere in the extension text. With an empty text every name test fails,
    // and only the version tests can set a flag.
    bool offers(const char* name) const { return std::strstr(ext, name) != nullptr; }
};
}  // namespace

// The strings from GL can be null; strcmp, strstr and the log stream all need a real string.
static const char* ogl_or_empty(const char* s)
{
    return s ? s : "";
}

// Gives 100 * major + 10 * minor and ignores whatever follows the minor number: "2.1.2 build 7"
// gives 210 and "4.6.0" gives 460. Null is read as an empty string.
int OGL_version_number(const char* version)
{
    const char* s = ogl_or_empty(version);
    const char* p = s;
    // Checked by hand because strtol would also accept leading spaces and a sign.
    if (*p >= '0' && *p <= '9') {
        // strtol moves p past the major digits, so the next test sees the character right after
        // them and p + 1 is where the minor number starts.
        long major = std::strtol(p, const_cast<char**>(&p), 10);
        if (*p == '.' && p[1] >= '0' && p[1] <= '9')
            return int(100 * major + 10 * std::strtol(p + 1, nullptr, 10));
    }
    static const struct {
        const char* text;
        int v;
    } known[] = {{"1.1", 110}, {"1.2", 120}, {"1.3", 130}, {"1.4", 140},
                 {"1.5", 150}, {"2.0", 200}, {"2.1", 210}};
    for (const auto& k : known)
        if (std::strncmp(s, k.text, 3) == 0)
            return k.v;
    // Text that does not start with a number, such as "OpenGL ES 3.2", and empty text count as
    // 1.0. That is below every version test in ogl_flags, so only extension names can then switch
    // a group on.
    return 100;
}

// Sets each flag to 1 or 0 from the version that has the feature built in or from an extension
// that brings it. With version 1.5, for example, vbo_avail is set whatever the extension text
// says, while glsl_avail still needs its extension. These are first answers only: the later steps
// take flags away when a driver, an entry point or a limit does not bear them out.
static void ogl_flags(ogl_run& r)
{
    OGL_caps_rec& c = r.caps;
    const int v = r.v;
    auto o = [&](const char* n) { return r.offers(n); };
    c.buniform_avail = o("GL_EXT_bindable_uniform");
    c.aniso_avail = o("GL_EXT_texture_filter_anisotropic");
    c.dis_fog_avail = o("GL_NV_fog_distance");
    c.tex_clamp_avail = v >= 120 || o("GL_EXT_texture_edge_clamp") || o("GL_SGIS_texture_edge_clamp");
    c.multitex_avail = v >= 130 || o("GL_ARB_multitexture");
    c.add_env_avail = v >= 130 || o("GL_ARB_texture_env_add") || o("GL_EXT_texture_env_add");
    c.combine_avail = v >= 130 || o("GL_ARB_texture_env_combine") || o("GL_EXT_texture_env_combine");
    c.tex_comp_avail = v >= 130 || o("GL_ARB_texture_compression");
    c.fsaa_avail = v >= 130 || o("GL_ARB_multisample");
    c.automini_avail = v >= 140 || o("GL_SGIS_generate_mipmap");
    // Below 1.4 both extensions are needed; one of them alone leaves the flag off.
    c.depth_tex_avail = v >= 140 || (o("GL_ARB_depth_texture") && o("GL_ARB_shadow"));
    c.sblendf_avail = v >= 140 || o("GL_EXT_blend_func_separate");
    c.vbo_avail = v >= 150 || o("GL_ARB_vertex_buffer_object");
    c.occlude_avail = v >= 150 || o("GL_ARB_occlusion_query");
    // No version test here: a high version number alone never sets this flag, and the separate
    // stencil flag below goes by the version alone.
    c.two_side_stencil_avail = o("GL_EXT_stencil_two_side");
    c.sep_stencil_avail = v >= 200;
    c.vprog_avail = o("GL_ARB_vertex_program");
    c.fprog_avail = o("GL_ARB_fragment_program");
    c.sprites_avail = v >= 200 || o("GL_ARB_point_sprite");
    c.shad_objs_avail = v >= 200 || o("GL_ARB_shader_objects");
    c.vshader_avail = v >= 200 || o("GL_ARB_vertex_shader");
    c.fshader_avail = v >= 200 || o("GL_ARB_fragment_shader");
    c.glsl_avail = v >= 200 || o("GL_ARB_shading_language_100");
    c.sblende_avail = v >= 200 || o("GL_EXT_blend_equation_separate");
    c.drawbuf_avail = v >= 200 || o("GL_ARB_draw_buffers");
    c.non_pots_avail = v >= 200 || o("GL_ARB_texture_non_power_of_two");
    c.pbo_avail = v >= 210 || o("GL_ARB_pixel_buffer_object");
    c.shad_lod_avail = v >= 300 || o("GL_ARB_shader_texture_lod") || o("GL_EXT_gpu_shader4");
    c.framebuf_avail = v >= 300 || o("GL_EXT_framebuffer_object") || o("GL_ARB_framebuffer_object");
    // The ARB frame buffer extension includes blitting, so that one name sets both this flag and
    // framebuf_avail.
    c.frameblit_avail = v >= 300 || o("GL_EXT_framebuffer_blit") || o("GL_ARB_framebuffer_object");
    c.drawbuf2_avail = v >= 300 || o("GL_EXT_draw_buffers2");
    c.packed_stencil = v >= 300 || o("GL_EXT_packed_depth_stencil");
    c.tex_float_avail = v >= 300 || o("GL_ARB_texture_float");
    c.texture_rg = v >= 300 || o("GL_ARB_texture_rg");
    c.framebuffer_srgb = v >= 300 || o("GL_ARB_framebuffer_sRGB") || o("GL_EXT_framebuffer_sRGB");
    c.gshader_avail = v >= 320 || o("GL_ARB_geometry_shader4") || o("GL_EXT_geometry_shader4");
    c.instance_avail = v >= 400 || o("GL_ARB_instanced_arrays");
}

// Runs before ogl_entry_points, so a group switched off here is never looked up. The first two
// corrections need an exact vendor match and are skipped with --no_workaround or with the --use
// option for that feature.
static void ogl_driver_corrections(ogl_run& r)
{
    OGL_caps_rec& c = r.caps;
    const bool workaround = !r.has("--no_workaround");
    if (c.vbo_avail && std::strcmp(r.vendor, "Intel") == 0 && workaround && !r.has("--use_vbos")) {
        r.log << "Disabling VBOs for Intel hardware.\n";
        // This also costs the pixel buffers: ogl_entry_points drops them when it finds VBOs off.
        c.vbo_avail = 0;
    }
    if (c.glsl_avail && std::strcmp(r.vendor, "3Dlabs") == 0 &&
        std::strcmp(r.renderer, "Wildcat Realizm") == 0 && workaround && !r.has("--use_glsl")) {
        r.log << "Disabling GLSL for Wildcat Realizm drivers.\n";
        c.glsl_avail = 0;
    }
    // Matches part of the vendor text, not the whole, and does not depend on --no_workaround. The
    // mark can still be set by ogl_program_limits and is finally settled by --limited_glsl or
    // --unlimited_glsl.
    if (c.glsl_avail && std::strstr(r.vendor, "NVIDIA") && !r.offers("GL_NV_fragment_program2"))
        c.first_gen_shaders = 1;
}

// Looks up one entry point; a missing one is logged and, unless `flag` is
// null, switches its group off.
template <typename T>
static void ogl_load(ogl_run& r, T& slot, const char* name, int* flag)
{
    OGL_gl_source& gl = r.gl;
    // The slot is written even when the lookup fails, so a missing entry point leaves null there
    // and not an older pointer.
    slot = reinterpret_cast<T>(OGL_get_proc_from([&](const char* n) { return gl.proc(n); }, name));
    if (slot == nullptr) {
        r.log << "WARNING: extension missing proc " << name
              << ".  This is a problem with your video driver.\n";
        if (flag)
            *flag = 0;
    }
}

// Each group is loaded only when its flag is set at that moment; a missing
// entry point turns the group off, and the rest of it is still looked up.
#define OGL_LOAD_ONE(type, name) ogl_load(r, r.caps.name, #name, &flag);

// Confirms the flags against what the driver really exports: a version number may promise a group
// whose entry points are not there. Must come after the driver corrections and before
// ogl_prerequisites, which passes a loss here on to the features that build on it.
static void ogl_entry_points(ogl_run& r)
{
// The braces give each group its own `flag`, the name OGL_LOAD_ONE passes on by address. It refers
// to the caps member itself, so one failed lookup clears the flag for the whole program.
#define OGL_GROUP(LIST, FLAG)                                              \
    if (r.caps.FLAG) {                                                     \
        int& flag = r.caps.FLAG;                                           \
        LIST(OGL_LOAD_ONE)                                                 \
    }
    OGL_GROUP(OGL_PROCS_VBO, vbo_avail)
    if (r.caps.pbo_avail && !r.caps.vbo_avail) {
        // Tested only after the VBO group is loaded, because VBOs may have been lost to a driver
        // correction or just now to a missing entry point. The --no_vbos option comes later and
        // clears both flags by itself.
        r.log << "Disabling PBOs because VBOs are not available.  This probably means that VBOs "
                 "are disabled for compatibility reasons.\n";
        r.caps.pbo_avail = 0;
    }
    // The global list that follows this group belongs to no flag: it is looked up on every run,
    // and a missing entry point there is logged but switches nothing off.
    OGL_GROUP(OGL_PROCS_VPROG, vprog_avail)
#define OGL_LOAD_GLOBAL(type, name) ogl_load(r, OGL_entry.name, #name, nullptr);
    OGL_PROCS_GLOBAL(OGL_LOAD_GLOBAL)
#undef OGL_LOAD_GLOBAL
    OGL_GROUP(OGL_PROCS_OCCLUDE, occlude_avail)
    OGL_GROUP(OGL_PROCS_SHADOBJ, shad_objs_avail)
    OGL_GROUP(OGL_PROCS_GSHADER, gshader_avail)
    OGL_GROUP(OGL_PROCS_BUNIFORM, buniform_avail)
    OGL_GROUP(OGL_PROCS_VSHADER, vshader_avail)
    OGL_GROUP(OGL_PROCS_FBO, framebuf_avail)
    OGL_GROUP(OGL_PROCS_BLIT, frameblit_avail)
    OGL_GROUP(OGL_PROCS_TEXCOMP, tex_comp_avail)
    OGL_GROUP(OGL_PROCS_SBLENDE, sblende_avail)
    OGL_GROUP(OGL_PROCS_DRAWBUF, drawbuf_avail)
    OGL_GROUP(OGL_PROCS_DRAWBUF2, drawbuf2_avail)
    OGL_GROUP(OGL_PROCS_SBLENDF, sblendf_avail)
    OGL_GROUP(OGL_PROCS_INSTANCE, instance_avail)
    OGL_GROUP(OGL_PROCS_TWOSTENCIL, two_side_stencil_avail)
    OGL_GROUP(OGL_PROCS_SEPSTENCIL, sep_stencil_avail)
#undef OGL_GROUP
}
#undef OGL_LOAD_ONE

// The order makes one pass enough: losing shader objects clears both shader flags first, and the
// last test then sees them cleared and drops GLSL too.
static void ogl_prerequisites(OGL_caps_rec& c)
{
    // Fragment programs have no group of their own in ogl_entry_points, so their flag follows that
    // of vertex programs.
    if (!c.vprog_avail)
        c.fprog_avail = 0;
    if (!c.shad_objs_avail)
        c.fshader_avail = c.vshader_avail = c.gshader_avail = 0;
    if (!c.vshader_avail || !c.fshader_avail)
        c.glsl_avail = 0;
}

// Asks for each limit only while its flag is still set, which is why the entry points have to be
// loaded and the prerequisites settled first. A limit that was not asked for, or that GL refused,
// is 0.
static void ogl_program_limits(ogl_run& r)
{
    OGL_caps_rec& c = r.caps;
    if (c.fprog_avail) {
        // Only the first of the four limits decides anything below; the other three are kept for
        // the log.
        const unsigned pnames[4] = {0x88A3, 0x880E, 0x880F, 0x8810};
        for (int i = 0; i < 4; ++i)
            r.fprog_instr[i] = r.gl.program(0x8804, pnames[i]);
        // A limit of 0 is taken as no usable support, unless the user insists with --use_fprogs.
        if (r.fprog_instr[0] == 0 && !r.has("--use_fprogs"))
            c.fprog_avail = 0;
        // Also true for 0, so the mark is set even when the flag was just cleared or was kept by
        // --use_fprogs. A limit of 96 sets it; 100 leaves it as it was.
        if (r.fprog_instr[0] < 100)
            c.first_gen_shaders = 1;
    }
    if (c.vprog_avail) {
        r.vprog_instr = r.gl.program(0x8620, 0x88A3);
        // The same rule as for fragment programs, with its own option to override it.
        if (r.vprog_instr == 0 && !r.has("--use_vprogs"))
            c.vprog_avail = 0;
    }
    if (c.vshader_avail) {
        // Read for the log only, and printed in this order.
        const unsigned pnames[5] = {0x8869, 0x8B4A, 0x8B4B, 0x8B4D, 0x8B4C};
        for (int i = 0; i < 5; ++i)
            r.vshader_limits[i] = r.gl.integer(pnames[i]);
    }
    if (c.fshader_avail)
        r.fragment_uniforms = r.gl.integer(0x8B49);
    // 0 means no GLSL and 100 means GLSL of a version not recognised below, so a test for a
    // version must not take 100 as a real 1.00.
    c.glsl_version = 0;
    if (c.glsl_avail) {
        c.glsl_version = 100;
        const char* text = r.gl.glsl_version();
        // A std::string must not be built from null, so a missing answer gets a text that shows in
        // the log.
        r.glsl_text = text ? text : "<null string>";
        // rfind from position 0 matches at the very start only: "1.20 build 3" gives 120, while
        // "3.30" matches neither test and stays at 100.
        if (r.glsl_text.rfind("1.10", 0) == 0)
            c.glsl_version = 110;
        else if (r.glsl_text.rfind("1.20", 0) == 0)
            c.glsl_version = 120;
    }
}

// Runs after ogl_program_limits, since the choice between a separate query and the plain unit
// count depends on the final program flags.
static void ogl_limits(ogl_run& r)
{
    OGL_state_rec& s = r.state;
    // 1 means no anisotropic filtering, and it stays when the extension is absent.
    s.max_aniso = 1.0f;
    s.tex_units = r.gl.integer(0x84E2);
    // Without programs there is no separate count to ask for, so both this and the coordinate sets
    // take the plain unit count.
    s.tex_image_units = r.caps.fprog_avail ? r.gl.integer(0x8872) : s.tex_units;
    s.tex_coord_sets = r.caps.vprog_avail ? r.gl.integer(0x8871) : s.tex_units;
    if (r.caps.aniso_avail)
        s.max_aniso = r.gl.floating(0x84FF, 0);
    r.caps.max_tex_size = r.gl.integer(GL_MAX_TEXTURE_SIZE);
    // The range comes as a pair, smallest then largest; index 1 takes the largest.
    r.point_size = r.gl.floating(GL_POINT_SIZE_RANGE, 1);
    // A refused query reads as 0, and a context has at least one unit.
    if (s.tex_units == 0)
        s.tex_units = 1;
}

// Applies the user's options over what was detected, which is why it follows every query. It
// changes flags only: entry points already loaded stay loaded, and ogl_prerequisites is not run
// again, so an option clears just the flags its rows name.
static void ogl_switches(ogl_run& r)
{
    OGL_caps_rec& c = r.caps;
    // The option must be known to be present before at() is called, which throws otherwise.
    if (r.has("--num_units"))
        r.state.tex_units = HL_text_to_int(r.options.at("--num_units"));
    // An option that acts on several flags has a row for each, as --no_vbos does. Rows are applied
    // from the top, so where two options set the same flag the later row wins: --no_shader_lod
    // with --use_shader_lod leaves 1.
    const struct {
        const char* option;
        int OGL_caps_rec::*flag;
        int value;
    } rows[] = {
        {"--limited_glsl", &OGL_caps_rec::first_gen_shaders, 1},
        {"--unlimited_glsl", &OGL_caps_rec::first_gen_shaders, 0},
        {"--no_vbos", &OGL_caps_rec::vbo_avail, 0},
        {"--no_vbos", &OGL_caps_rec::pbo_avail, 0},
        {"--no_pbos", &OGL_caps_rec::pbo_avail, 0},
        {"--no_sprites", &OGL_caps_rec::sprites_avail, 0},
        {"--no_pixel_counters", &OGL_caps_rec::occlude_avail, 0},
        {"--no_idx_vram", &OGL_caps_rec::idx_vram_avail, 0},
        {"--no_subtex", &OGL_caps_rec::subtex_avail, 0},
        {"--no_aniso_filtering", &OGL_caps_rec::aniso_avail, 0},
        {"--no_hw_mipmap", &OGL_caps_rec::automini_avail, 0},
        {"--no_vshaders", &OGL_caps_rec::vprog_avail, 0},
        {"--no_fshaders", &OGL_caps_rec::fprog_avail, 0},
        {"--no_glsl", &OGL_caps_rec::glsl_avail, 0},
        {"--no_shader_lod", &OGL_caps_rec::shad_lod_avail, 0},
        {"--use_shader_lod", &OGL_caps_rec::shad_lod_avail, 1},
        {"--no_fbos", &OGL_caps_rec::framebuf_avail, 0},
        {"--no_fbo_blit", &OGL_caps_rec::frameblit_avail, 0},
        {"--no_threaded_ogl", &OGL_caps_rec::threaded_avail, 0},
        {"--no_sblendf", &OGL_caps_rec::sblendf_avail, 0},
        {"--no_sblende", &OGL_caps_rec::sblende_avail, 0},
        {"--no_instancing", &OGL_caps_rec::instance_avail, 0},
        {"--no_tex_rg", &OGL_caps_rec::texture_rg, 0},
        {"--no_srgb", &OGL_caps_rec::framebuffer_srgb, 0},
    };
    for (const auto& row : rows) {
        if (!r.has(row.option))
            continue;
        c.*row.flag = row.value;
        // ogl_limits has already stored the hardware's figure, so the flag alone would leave the
        // old limit in force.
        if (row.flag == &OGL_caps_rec::aniso_avail)
            r.state.max_aniso = 1.0f;
    }
}

// "label padded to 17: " as every capability line begins.
static std::ostream& ogl_line(std::ostream& log, const char* label)
{
    // The width applies to the label only and falls back by itself, but the alignment sticks to
    // the stream, so it is put back to right. An 11-letter label such as "aniso_avail" gets six
    // spaces; a longer label than 17 would not be cut, only push its value out of line.
    return log << std::left << std::setw(17) << label << std::right << ": ";
}

// Writes the state as it stands after the options. Whatever OGL_detect and ogl_hardware_checks
// change afterwards does not show in these lines.
static void ogl_capability_log(ogl_run& r)
{
    std::ostream& log = r.log;
    const OGL_caps_rec& c = r.caps;
    ogl_line(log, "OpenGL Vendor") << r.vendor << "\n";
    ogl_line(log, "OpenGL Render") << r.renderer << "\n";
    ogl_line(log, "OpenGL Version") << r.version << " (" << r.v << ")\n";
    ogl_line(log, "OpenGL Extensions") << r.ext << "\n";
    // The values are copied as the table is built, so the flags must be final by then.
    const struct {
        const char* label;
        int value;
    } flags[] = {
        {"threaded_avail", c.threaded_avail}, {"tex_clamp_avail", c.tex_clamp_avail},
        {"add_env_avail", c.add_env_avail}, {"combine_avail", c.combine_avail},
        {"dis_fog_avail", c.dis_fog_avail}, {"instance_avail", c.instance_avail},
        {"two-sided stencil", c.two_side_stencil_avail}, {"separate stencil", c.sep_stencil_avail},
        {"tex_comp_avail", c.tex_comp_avail}, {"vbo_avail", c.vbo_avail},
        {"pbo_avail", c.pbo_avail}, {"automini_avail", c.automini_avail},
        {"aniso_avail", c.aniso_avail}, {"fsaa_avail", c.fsaa_avail},
        {"occlude_avail", c.occlude_avail}, {"sprites_avail", c.sprites_avail},
    };
    for (const auto& f : flags)
        ogl_line(log, f.label) << f.value << "\n";
    ogl_line(log, "sblend_avail") << c.sblendf_avail << "/" << c.sblende_avail << "\n";
    ogl_line(log, "vprog_avail") << c.vprog_avail << " (" << r.vprog_instr << ")\n";
    ogl_line(log, "fprog_avail") << c.fprog_avail << " (" << r.fprog_instr[0] << "/"
                                 << r.fprog_instr[1] << "/" << r.fprog_instr[2] << "/"
                                 << r.fprog_instr[3] << ")\n";
    ogl_line(log, "depth_tex_avail") << c.depth_tex_avail << "\n";
    ogl_line(log, "shad_objs_avail") << c.shad_objs_avail << "\n";
    // The five vertex limits and the fragment figure share one pair of brackets, with slashes
    // between, so the loop can end each of its numbers with a slash.
    ogl_line(log, "vshader_avail") << c.vshader_avail << " (";
    for (int i = 0; i < 5; ++i)
        log << r.vshader_limits[i] << "/";
    log << r.fragment_uniforms << ")\n";
    ogl_line(log, "fshader_avail") << c.fshader_avail << " (" << r.fragment_uniforms << ")\n";
    // Recognised GLSL reads like "1 (1.20/120)"; with GLSL off before the limits were read it is
    // "0 (n/a/0)", and with --no_glsl "0 (1.20/120)", which tells the two cases apart.
    ogl_line(log, "glsl_avail") << c.glsl_avail << " (" << r.glsl_text << "/" << c.glsl_version << ")\n";
    const struct {
        const char* label;
        int value;
    } more[] = {
        {"first-gen shaders", c.first_gen_shaders}, {"gshader_avail", c.gshader_avail},
        {"buniform_avail", c.buniform_avail}, {"shad_lod_avail", c.shad_lod_avail},
        {"framebuf_avail", c.framebuf_avail}, {"frameblit_avail", c.frameblit_avail},
        {"drawbuf_avail", c.drawbuf_avail}, {"drawbuf2_avail", c.drawbuf2_avail},
        {"tex_float_avail", c.tex_float_avail}, {"non_pots_avail", c.non_pots_avail},
        {"packed_stencil", c.packed_stencil}, {"texture_rg", c.texture_rg},
        {"framebuffer_srgb", c.framebuffer_srgb},
    };
    for (const auto& f : more)
        ogl_line(log, f.label) << f.value << "\n";
    ogl_line(log, "max tex units") << r.state.tex_units << " (" << r.state.tex_image_units << "/"
                                   << r.state.tex_coord_sets << ")\n";
    ogl_line(log, "max iso filtering") << r.state.max_aniso << "\n";
    ogl_line(log, "max texture size") << c.max_tex_size << " (hardware limit)\n";
    ogl_line(log, "max point size") << r.point_size << "\n";
    ogl_line(log, "idx in vram") << c.idx_vram_avail << "\n";
}

// Only queues the notice. Nothing is shown until OGL_raise_notices runs, so detection can finish
// and its log be written first. An empty line stays empty on screen.
static void ogl_notice(ogl_run& r, int kind, int line, const char* a, const char* b,
                       const std::string& c, const std::string& d)
{
    OGL_notice n;
    n.kind = kind;
    n.line = line;
    n.lines[0] = a;
    n.lines[1] = b;
    n.lines[2] = c;
    n.lines[3] = d;
    r.notices.push_back(n);
}

// Looks at the flags after the options have been applied, so a switch can bring on or prevent a
// notice. The hardware problem gives at most one notice, while the accelerator and driver checks
// may each add another.
static void ogl_hardware_checks(ogl_run& r)
{
    OGL_caps_rec& c = r.caps;
    // A later test replaces the text of an earlier one, so the user sees only the last problem
    // that holds.
    const char* problem = nullptr;
    if (!c.multitex_avail && r.v < 121)
        problem = "Your graphics hardware cannot support Volnair. Volnair requires a graphics card "
                  "with 16 MB of VRAM and multitexturing.";
    if (std::strcmp(r.renderer, "GDI Generic") == 0)
        problem = "You do not have OpenGL drivers installed!";
    // Both parts must fail: version 1.3 with the extension passes, and so does 1.4 with
    // --no_sblendf.
    if (!c.sblendf_avail && r.v < 140)
        problem = "Your graphics hardware cannot support Volnair. Your card must at least support "
                  "OpenGL 1.4 or higher.";
    // --force_run turns a notice of kind t_quit into one of kind t_info; the problem itself is
    // still told.
    if (problem && r.has("--force_run"))
        ogl_notice(r, t_info, 857, problem, "Your system does not meet Volnair's hardware requirements.",
                   "You have used the force-run command inline option to run Volnair anyway, but "
                   "it may crash.",
                   std::string("See ") + ogl_web_site +
                       " for the system requirements and for technical support.");
    else if (problem)
        ogl_notice(r, t_quit, 857, problem, "First, try updating or re-installing your graphics drivers.",
                   "If this does not help, check your graphics card specifications.",
                   std::string("Technical support: ") + ogl_support_mail);
    // The whole renderer text must match, so "GDI Generic" is not caught here, and no more than
    // one of these names can add a notice.
    for (const char* name : {"GENERIC", "Generic", "generic", "Mesa GLX Indirect"})
        if (std::strcmp(r.renderer, name) == 0)
            ogl_notice(r, t_info, 870,
                       "I can not find a 3-D accelerator card that can handle OpenGL that has "
                       "correctly installed drivers.",
                       "I will still let you run the simulator, but the frame rate will NOT allow "
                       "for a good simulation.",
                       "For realistic flight you need another edition of the simulator, or a 3-D "
                       "accelerator card that can handle OpenGL.",
                       std::string("The list of compatible 3-D video cards is at ") + ogl_web_site + ".");
    const char* const drivers =
        "Please download the latest drivers for your card from the web site of its maker.";
    // Exactly 1.5 together with GLSL is taken as the sign of an old driver on a shader card; 1.4
    // or 2.0 passes without notice.
    if (std::strcmp(r.vendor, "ATI Technologies Inc.") == 0 && r.v == 150 && c.glsl_avail) {
        ogl_notice(r, t_info, 884,
                   "You have a newer ATI graphics card with pixel shaders, but you do not have new drivers.",
                   "Volnair may run slower, crash, or show artifacts if you do not update your drivers.",
                   "", drivers);
        // The notice alone would leave shaders in use. The capability log is already written and
        // keeps the value from before this check.
        c.glsl_avail = 0;
    }
    // The vendor text can equal only one of the two names, so at most one of these driver notices
    // is queued.
    if (std::strcmp(r.vendor, "NVIDIA Corporation") == 0 && r.v == 150 && c.glsl_avail) {
        ogl_notice(r, t_info, 894,
                   "You have a newer nVidia graphics card with pixel shaders, but you do not have new drivers.",
                   "Volnair may run slower, crash, or show artifacts if you do not update your drivers.",
                   "", drivers);
        c.glsl_avail = 0;
    }
}

// Each step relies on the ones before it, so the order must be kept. GL is reached only through
// `gl`, and everything found goes into the records passed in. When `gl` is ogl_context_source,
// `caps` has to be OGL_caps, because that source calls an entry point this run has just loaded
// there.
void OGL_detect(const OGL_gl_strings& strings, OGL_gl_source& gl, const CMD_option_map& options,
                OGL_caps_rec& caps, OGL_state_rec& state, OGL_detection& out)
{
    // The values are matched to the members of ogl_run by position, so members may not be
    // reordered or inserted before `v` without changing this list.
    ogl_run r{ogl_or_empty(strings.vendor), ogl_or_empty(strings.renderer),
              ogl_or_empty(strings.version), ogl_or_empty(strings.extensions),
              gl, options, caps, state, {}, out.notices};
    // Stays set for the whole log: a filtering limit of 16 is printed as 16.000000.
    r.log << std::fixed;
    state.vendor = r.vendor;
    state.renderer = r.renderer;
    state.version = r.version;
    state.extensions = r.ext;
    r.v = OGL_version_number(r.version);
    ogl_flags(r);
    ogl_driver_corrections(r);
    ogl_entry_points(r);
    ogl_prerequisites(caps);
    ogl_program_limits(r);
    ogl_limits(r);
    ogl_switches(r);
    // Set after the options so that none of them can bring it back, and before the log so that the
    // log shows 0.
    caps.threaded_avail = 0;   // worker threads never get GL contexts of their own
    ogl_capability_log(r);
    // Shaders can reach more units than the fixed pipeline: with 4 units and 16 image units the
    // count becomes 16, also over a smaller --num_units. The log line for the units was written
    // before this.
    if (caps.glsl_avail)
        state.tex_units = std::max(state.tex_units, state.tex_image_units);
    ogl_line(r.log, "use_vsync1") << state.use_vsync1 << "\n";
    ogl_line(r.log, "use_vsync2") << state.use_vsync2 << "\n";
    ogl_hardware_checks(r);
    // Appended, as the notices are, so text already in `out` is kept.
    out.log += r.log.str();
}

namespace {
// The current context as detection's source.
class ogl_context_source : public OGL_gl_source {
public:
    void* proc(const char* name) override { return PLAT_gl_proc(name); }
    int integer(unsigned pname) override
    {
        // GL leaves the variable alone when it refuses a query, so the starting value is the
        // answer then.
        GLint v = 0;
        glGetIntegerv(pname, &v);
        glGetError();   // a limit this context does not know reads as 0
        return v;
    }
    float floating(unsigned pname, int index) override
    {
        // Room for four values, so index must be 0 to 3; entries GL does not write read as 0.
        GLfloat v[4] = {};
        glGetFloatv(pname, v);
        // Takes away the error of a refused query, so that a later error check does not find it.
        glGetError();
        return v[index];
    }
    int program(unsigned target, unsigned pname) override
    {
        GLint v = 0;
        // Null when the lookup failed or its group was off. The answer is then 0, which
        // ogl_program_limits takes as no support.
        if (OGL_caps.glGetProgramivARB)
            OGL_caps.glGetProgramivARB(target, pname, &v);
        glGetError();
        return v;
    }
    const char* glsl_version() override
    {
        // May be null; ogl_program_limits replaces that with a text of its own.
        return reinterpret_cast<const char*>(glGetString(0x8B8C));
    }
};
}  // namespace

// GL returns unsigned bytes, hence the cast. Null is passed on as it is, and OGL_detect turns it
// into an empty string.
static const char* ogl_gl_string(GLenum name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}

// Needs a current GL context, as the strings, the limits and the entry points are all asked of it.
// Fills the global OGL_caps and OGL_state under the options in CMD_options.
void OGL_init_extensions()
{
    OGL_gl_strings s;
    s.vendor = ogl_gl_string(GL_VENDOR);
    s.renderer = ogl_gl_string(GL_RENDERER);
    s.version = ogl_gl_string(GL_VERSION);
    s.extensions = ogl_gl_string(GL_EXTENSIONS);
    ogl_context_source source;
    OGL_detection d;
    OGL_detect(s, source, CMD_options, OGL_caps, OGL_state, d);
    HL_log << d.log;
    // Flushed before the notices, so the whole capability log is written out even if the program
    // ends at a t_quit notice.
    HL_log.flush();
    OGL_raise_notices(d.notices);
}

// Shows the notices in the order they were queued, one alert each, with the text translated only
// now.
void OGL_raise_notices(const std::vector<OGL_notice>& notices)
{
    for (const OGL_notice& n : notices) {
        std::string lines[4];
        // Unused lines are not sent to the translator and reach the alert as empty strings.
        for (int i = 0; i < 4; ++i)
            if (!n.lines[i].empty())
                LANG_translate(lines[i], n.lines[i]);
        ZAZIZU_alert(0, lines[0], lines[1], lines[2], lines[3], n.kind, "OGL_extensions", n.line);
    }
}

// Acts only while the flag is exactly 1. OGL_detect leaves it at 0, so the alert appears only if
// the flag has been set since then.
void OGL_disable_threaded_gl()
{
    if (OGL_caps.threaded_avail != 1)
        return;
    // Cleared before the alert, so another call returns at once and the user is told only once.
    OGL_caps.threaded_avail = 0;
    std::string a, b, d;
    LANG_translate(a, "There was a problem setting up OpenGL.");
    LANG_translate(b, "You can still fly, but you may experience pauses during flight while scenery loads.");
    LANG_translate(d, "(Please send your log.txt file to Quennard Research for debugging purposes.)");
    ZAZIZU_alert(0, a, b, "", d, t_info, "OGL_extensions", 906);
}
