// Capability detection as a function of the GL strings, a table of limits
// and entry points, and the options: the flag rules, the driver corrections,
// the entry points, the switches, the 48-line log and the notices. One test
// runs it on the real context under Xvfb.
#include "graphics/ogl_extensions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/hl_alert.h"
#include "core/hl_options.h"
#include "tests/support/core_runtime.h"
#include "tests/support/gl_window.h"

namespace {

// Limits from a table (0 when absent); every entry point exists except the
// names in `missing`; remembers every name asked for.
struct FakeGl : OGL_gl_source {
    // Keyed by the GL name of the limit. A test fills in only what its case needs, and a limit
    // left out reads as 0.
    std::map<unsigned, int> integers;
    std::map<unsigned, float> floats;
    std::map<unsigned, int> programs;   // by pname
    std::set<std::string> missing;
    std::vector<std::string> asked;
    // Detection turns this text into a number as well: "1.20 fake" becomes glsl_version 120.
    const char* glsl = "1.20 fake";

    // The name is recorded before the answer is chosen, so a missing entry point still counts as
    // asked. A found one is the address of a static int: good for null checks, but it must not be
    // called.
    void* proc(const char* name) override
    {
        asked.push_back(name);
        static int token;
        return missing.count(name) ? nullptr : &token;
    }
    int integer(unsigned p) override { return integers.count(p) ? integers[p] : 0; }
    float floating(unsigned p, int index) override
    {
        // A limit with several values is keyed by name plus index, so the second value of
        // GL_POINT_SIZE_RANGE is stored under GL_POINT_SIZE_RANGE + 1.
        return floats.count(p + unsigned(index)) ? floats[p + unsigned(index)] : 0.0f;
    }
    // The target is ignored: a vertex and a fragment program asked for the same pname get the same
    // number.
    int program(unsigned, unsigned p) override { return programs.count(p) ? programs[p] : 0; }
    const char* glsl_version() override { return glsl; }
    bool was_asked(const std::string& name) const
    {
        for (const std::string& a : asked)
            if (a == name)
                return true;
        return false;
    }
};

// The inputs and outputs of one detection. Each case makes a new one, so no flag, log text or
// recorded name carries over. The global entry points in OGL_entry are outside it and are shared
// between cases.
struct Detected {
    OGL_caps_rec caps;
    OGL_state_rec state;
    OGL_detection out;
    FakeGl gl;
};

// Goes through the real option parser, so the tests use the command line spelling. The parser's
// echo is dropped.
CMD_option_map options_of(const char* text)
{
    CMD_option_map map;
    std::ostringstream echo;
    CMD_parse_into(text, map, echo);
    return map;
}

// Runs one detection on a fake driver. The two limits below are written on each call and replace
// what the test put there, while missing names, program limits and floats set beforehand stay. A
// test that needs another unit count or texture size calls OGL_detect itself.
void detect(Detected& d, const char* vendor, const char* renderer, const char* version,
            const char* extensions, const char* options = "")
{
    OGL_gl_strings s;
    s.vendor = vendor;
    s.renderer = renderer;
    s.version = version;
    s.extensions = extensions;
    d.gl.integers[0x84E2] = 4;      // texture units
    d.gl.integers[GL_MAX_TEXTURE_SIZE] = 2048;
    OGL_detect(s, d.gl, options_of(options), d.caps, d.state, d.out);
}

// Splits at newlines. The newline that ends the log adds no empty last element, so the size is the
// number of log lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(OglExtensions, VersionNumbers)
{
    // The result is major * 100 + minor * 10, and anything after the minor number is ignored:
    // "2.1.2" gives 210. Text without both numbers at its start falls back to 100, so "2." is 100
    // and not 200, and null is accepted.
    const struct {
        const char* text;
        int v;
    } rows[] = {
        {"2.1.2 NVIDIA 185.18.36", 210}, {"1.5.0", 150}, {"3.0 Mesa 8.0", 300},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 450}, {"1.1", 110}, {"2.", 100},
        {"OpenGL ES 2.0", 100}, {"", 100}, {nullptr, 100},
    };
    for (const auto& r : rows)
        EXPECT_EQ(OGL_version_number(r.text), r.v) << (r.text ? r.text : "(null)");
}

// Flags after the whole detection: version, extensions and options in, a
// few flags out.
TEST(OglExtensions, FlagRulesCorrectionsAndSwitches)
{
    const char* shaders15 =
        "GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_fragment_shader GL_ARB_shading_language_100";
    // Each row checks one flag, picked by a member pointer, after all the rules have run. Rows
    // that differ in one field show what decides: vendor "Intel" loses VBOs at 1.5 but "Intel
    // Inc." keeps them, and --use_vbos or --no_workaround brings them back. Dependencies run one
    // way: --no_vbos also clears pbo_avail, while --no_pbos leaves vbo_avail set.
    const struct {
        const char* vendor;
        const char* version;
        const char* extensions;
        const char* options;
        int OGL_caps_rec::*flag;
        int want;
    } rows[] = {
        {"X", "1.4", "", "", &OGL_caps_rec::vbo_avail, 0},
        {"X", "1.4", "GL_ARB_vertex_buffer_object", "", &OGL_caps_rec::vbo_avail, 1},
        {"X", "2.1", "GL_ARB_framebuffer_object", "", &OGL_caps_rec::framebuf_avail, 1},
        {"X", "2.1", "GL_ARB_framebuffer_object", "", &OGL_caps_rec::frameblit_avail, 1},
        {"X", "2.1", "GL_EXT_framebuffer_object", "", &OGL_caps_rec::frameblit_avail, 0},
        {"X", "1.1", "GL_SGIS_texture_edge_clamp", "", &OGL_caps_rec::tex_clamp_avail, 1},
        {"X", "1.3", "GL_ARB_depth_texture", "", &OGL_caps_rec::depth_tex_avail, 0},
        {"X", "1.3", "GL_ARB_depth_texture GL_ARB_shadow", "", &OGL_caps_rec::depth_tex_avail, 1},
        {"X", "3.1", "", "", &OGL_caps_rec::gshader_avail, 0},
        {"X", "3.2", "", "", &OGL_caps_rec::gshader_avail, 1},
        {"Intel", "1.5", "", "", &OGL_caps_rec::vbo_avail, 0},
        {"Intel", "1.5", "", "--use_vbos", &OGL_caps_rec::vbo_avail, 1},
        {"Intel", "1.5", "", "--no_workaround", &OGL_caps_rec::vbo_avail, 1},
        {"Intel Inc.", "1.5", "", "", &OGL_caps_rec::vbo_avail, 1},
        {"Intel", "2.1", "", "", &OGL_caps_rec::pbo_avail, 0},   // no PBOs without VBOs
        {"NVIDIA Corporation", "2.0", "", "", &OGL_caps_rec::first_gen_shaders, 1},
        {"NVIDIA Corporation", "2.0", "GL_NV_fragment_program2", "", &OGL_caps_rec::first_gen_shaders, 0},
        {"NVIDIA Corporation", "2.0", "", "--unlimited_glsl", &OGL_caps_rec::first_gen_shaders, 0},
        {"X", "1.5", shaders15, "", &OGL_caps_rec::glsl_avail, 1},
        {"X", "1.5", "GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_shading_language_100", "",
         &OGL_caps_rec::glsl_avail, 0},   // no fragment shaders
        {"X", "1.5", "GL_ARB_vertex_shader GL_ARB_fragment_shader GL_ARB_shading_language_100", "",
         &OGL_caps_rec::vshader_avail, 0},   // no shader objects
        {"X", "1.5", "GL_ARB_fragment_program", "", &OGL_caps_rec::fprog_avail, 0},  // needs vertex programs
        {"X", "2.1", "", "--no_vbos", &OGL_caps_rec::pbo_avail, 0},
        {"X", "2.1", "", "--no_pbos", &OGL_caps_rec::vbo_avail, 1},
        {"X", "2.1", "", "--use_shader_lod", &OGL_caps_rec::shad_lod_avail, 1},
        {"X", "2.1", "", "", &OGL_caps_rec::threaded_avail, 0},
        {"X", "2.1", "", "--no_threaded_ogl", &OGL_caps_rec::threaded_avail, 0},
        {"X", "2.1", "", "--no_subtex", &OGL_caps_rec::subtex_avail, 0},
        {"X", "2.1", "", "", &OGL_caps_rec::idx_vram_avail, 1},
    };
    for (const auto& r : rows) {
        // Made inside the loop, so a flag set by one row can't satisfy the next.
        Detected d;
        detect(d, r.vendor, "R", r.version, r.extensions, r.options);
        EXPECT_EQ(d.caps.*r.flag, r.want)
            << r.vendor << " " << r.version << " [" << r.extensions << "] " << r.options;
    }
}

TEST(OglExtensions, CorrectionsAreLogged)
{
    // Version 2.1 would bring both VBOs and PBOs. The vendor rule takes the VBOs away and the PBOs
    // follow, so one cause leaves two log lines.
    Detected intel;
    detect(intel, "Intel", "R", "2.1", "");
    EXPECT_NE(intel.out.log.find("Disabling VBOs for Intel hardware.\n"), std::string::npos);
    EXPECT_NE(intel.out.log.find("Disabling PBOs because VBOs are not available.  This probably "
                                 "means that VBOs are disabled for compatibility reasons.\n"),
              std::string::npos);
    Detected wildcat;
    detect(wildcat, "3Dlabs", "Wildcat Realizm", "2.0", "");
    // Version 2.0 has the shading language in core, so the 0 here comes from the driver correction
    // and not from a missing feature.
    EXPECT_EQ(wildcat.caps.glsl_avail, 0);
    EXPECT_NE(wildcat.out.log.find("Disabling GLSL for Wildcat Realizm drivers.\n"), std::string::npos);
}

TEST(OglExtensions, EntryPoints)
{
    // No buffer objects at 1.4 without the extension: nothing of them is asked.
    Detected old;
    detect(old, "X", "R", "1.4", "");
    EXPECT_FALSE(old.gl.was_asked("glBindBufferARB"));
    EXPECT_EQ(old.caps.glBindBufferARB, nullptr);
    EXPECT_TRUE(old.gl.was_asked("glActiveTextureARB")) << "the global entry points are always asked";

    // A driver with only the core name still fills the slot.
    Detected core;
    // Only the ARB name is missing. The lookup goes on to glBindBuffer, and the group counts as
    // available because its slot was filled in the end.
    core.gl.missing = {"glBindBufferARB"};
    detect(core, "X", "R", "2.1", "");
    EXPECT_NE(core.caps.glBindBufferARB, nullptr);
    EXPECT_EQ(core.caps.vbo_avail, 1);
    EXPECT_TRUE(core.gl.was_asked("glBindBuffer"));

    // A name with no ARB or EXT ending is asked once; a missing one turns its
    // group off, is logged, and the rest of the group is still looked up.
    Detected gone;
    gone.gl.missing = {"glStencilOpSeparate", "glTexImage3D"};
    detect(gone, "X", "R", "2.1", "");
    int asked = 0;
    // Adds 1 for each request of exactly this name, so a second try under the same spelling would
    // show as 2.
    for (const std::string& a : gone.gl.asked)
        asked += a == "glStencilOpSeparate";
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(gone.caps.sep_stencil_avail, 0);
    // This entry point belongs to the same group as the missing one. It is still filled although
    // the group's flag is 0, so callers must test the flag and not the pointer.
    EXPECT_NE(gone.caps.glStencilMaskSeparate, nullptr);
    EXPECT_NE(gone.out.log.find("WARNING: extension missing proc glStencilOpSeparate.  This is a "
                                "problem with your video driver.\n"),
              std::string::npos);
    EXPECT_NE(gone.out.log.find("missing proc glTexImage3D."), std::string::npos);
    // OGL_entry is global, unlike caps, so null also means that no pointer from an earlier
    // detection was left in the slot.
    EXPECT_EQ(OGL_entry.glTexImage3D, nullptr);

    // A switch off leaves what was loaded loaded.
    Detected novbo;
    detect(novbo, "X", "R", "2.1", "", "--no_vbos");
    // The switch clears flags only. A non-null pointer therefore doesn't mean that buffer objects
    // may be used.
    EXPECT_NE(novbo.caps.glBindBufferARB, nullptr);
    EXPECT_EQ(novbo.caps.vbo_avail + novbo.caps.pbo_avail, 0);
}

TEST(OglExtensions, LimitsAndUnits)
{
    Detected units;
    // The option wins over the 4 units that the fake driver reports.
    detect(units, "X", "R", "1.5", "", "--num_units=3");
    EXPECT_EQ(units.state.tex_units, 3);
    // The program's one integer rule: a number past the range is its limit, not its low bits.
    Detected huge;
    // 4294967298 is 2^32 + 2. Cut to 32 bits it would read as 2 units; the rule gives INT32_MAX
    // instead.
    detect(huge, "X", "R", "1.5", "", "--num_units=4294967298");
    EXPECT_EQ(huge.state.tex_units, INT32_MAX);

    Detected none;
    // OGL_detect is called directly here because detect() would write 4 over this 0.
    none.gl.integers[0x84E2] = 0;
    OGL_gl_strings s;
    s.version = "1.4";
    OGL_detect(s, none.gl, {}, none.caps, none.state, none.out);
    EXPECT_EQ(none.state.tex_units, 1) << "no units read become one";

    // With the shading language the units grow to the image units, after the log line.
    Detected glsl;
    glsl.gl.integers[0x8872] = 16;
    glsl.gl.integers[0x8871] = 4;
    glsl.gl.programs[0x88A3] = 200;
    detect(glsl, "X", "R", "2.0", "GL_ARB_vertex_program GL_ARB_fragment_program");
    // The line is written before the units grow: it shows the 4 from detect() and then the 16 and
    // 4 set above. The state holds 16 afterwards, so the log and the final value differ on
    // purpose.
    EXPECT_NE(glsl.out.log.find("max tex units    : 4 (16/4)\n"), std::string::npos) << glsl.out.log;
    EXPECT_EQ(glsl.state.tex_units, 16);
    EXPECT_EQ(glsl.caps.glsl_version, 120);

    Detected aniso;
    aniso.gl.floats[0x84FF] = 16.0f;
    detect(aniso, "X", "R", "2.1", "GL_EXT_texture_filter_anisotropic");
    EXPECT_EQ(aniso.state.max_aniso, 16.0f);
    Detected aniso_off;
    aniso_off.gl.floats[0x84FF] = 16.0f;
    // With the option the driver's 16 is not used: the limit goes to 1.0, and the flag is cleared
    // along with it.
    detect(aniso_off, "X", "R", "2.1", "GL_EXT_texture_filter_anisotropic", "--no_aniso_filtering");
    EXPECT_EQ(aniso_off.state.max_aniso, 1.0f);
    EXPECT_EQ(aniso_off.caps.aniso_avail, 0);
}

TEST(OglExtensions, TheCapabilityLog)
{
    // The limits are nearly all different from the defaults, so a value printed in the wrong place
    // shows up in the comparison. OGL_detect is called directly to keep the 8 units and the 16384
    // texture size, which detect() would replace.
    Detected d;
    d.gl.integers[0x84E2] = 8;
    d.gl.integers[0x8872] = 32;
    d.gl.integers[0x8871] = 8;
    d.gl.integers[0x8869] = 16;
    d.gl.integers[0x8B4A] = 4096;
    d.gl.integers[0x8B4B] = 128;
    d.gl.integers[0x8B4D] = 192;
    d.gl.integers[0x8B4C] = 32;
    d.gl.integers[0x8B49] = 4096;
    d.gl.integers[GL_MAX_TEXTURE_SIZE] = 16384;
    d.gl.programs[0x88A3] = 16384;
    d.gl.programs[0x880E] = 16384;
    d.gl.programs[0x880F] = 16384;
    d.gl.programs[0x8810] = 16384;
    d.gl.floats[0x84FF] = 16.0f;
    d.gl.floats[GL_POINT_SIZE_RANGE + 1] = 255.0f;
    d.gl.glsl = "4.50";
    OGL_gl_strings s;
    s.vendor = "Mesa/X.org";
    s.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    s.version = "4.5 (Compatibility Profile) Mesa 22.3.6";
    s.extensions = "GL_ARB_multitexture GL_EXT_texture_filter_anisotropic GL_ARB_vertex_program "
                   "GL_ARB_fragment_program";
    // This is an input: the caller sets it before detection, and the last log line reports it.
    d.state.use_vsync2 = 1;
    OGL_detect(s, d.gl, {}, d.caps, d.state, d.out);
    // The whole log in order. Comparing the vectors checks wording, order and count together, so a
    // new, moved or renamed log line needs the same change here. In the glsl_avail line the text
    // "4.50" stands beside the number 100, while the "1.20 fake" of the other tests gives 120.
    const std::vector<std::string> want = {
        "OpenGL Vendor    : Mesa/X.org",
        "OpenGL Render    : llvmpipe (LLVM 15.0.6, 256 bits)",
        "OpenGL Version   : 4.5 (Compatibility Profile) Mesa 22.3.6 (450)",
        std::string("OpenGL Extensions: ") + s.extensions,
        "threaded_avail   : 0", "tex_clamp_avail  : 1", "add_env_avail    : 1",
        "combine_avail    : 1", "dis_fog_avail    : 0", "instance_avail   : 1",
        "two-sided stencil: 0", "separate stencil : 1", "tex_comp_avail   : 1",
        "vbo_avail        : 1", "pbo_avail        : 1", "automini_avail   : 1",
        "aniso_avail      : 1", "fsaa_avail       : 1", "occlude_avail    : 1",
        "sprites_avail    : 1", "sblend_avail     : 1/1", "vprog_avail      : 1 (16384)",
        "fprog_avail      : 1 (16384/16384/16384/16384)", "depth_tex_avail  : 1",
        "shad_objs_avail  : 1", "vshader_avail    : 1 (16/4096/128/192/32/4096)",
        "fshader_avail    : 1 (4096)", "glsl_avail       : 1 (4.50/100)",
        "first-gen shaders: 0", "gshader_avail    : 1", "buniform_avail   : 0",
        "shad_lod_avail   : 1", "framebuf_avail   : 1", "frameblit_avail  : 1",
        "drawbuf_avail    : 1", "drawbuf2_avail   : 1", "tex_float_avail  : 1",
        "non_pots_avail   : 1", "packed_stencil   : 1", "texture_rg       : 1",
        "framebuffer_srgb : 1", "max tex units    : 8 (32/8)",
        "max iso filtering: 16.000000", "max texture size : 16384 (hardware limit)",
        "max point size   : 255.000000", "idx in vram      : 1", "use_vsync1       : 0",
        "use_vsync2       : 1",
    };
    EXPECT_EQ(lines_of(d.out.log), want);
    EXPECT_TRUE(d.out.notices.empty());
    // The log says 8 units, as it is written before the count grows to 32.
    EXPECT_EQ(d.state.tex_units, 32);
    EXPECT_STREQ(d.state.renderer, s.renderer);
}

TEST(OglExtensions, WithoutTheShadingLanguageAndWithoutStrings)
{
    Detected d;
    // Version 1.5 with no shader extensions has no shading language, so the log prints n/a in
    // place of the driver's text and 0 as the number.
    detect(d, "X", "R", "1.5", "");
    EXPECT_NE(d.out.log.find("glsl_avail       : 0 (n/a/0)\n"), std::string::npos);

    // A core profile or no context gives null strings: they read as "".
    Detected null;
    OGL_gl_strings none;
    OGL_detect(none, null.gl, {}, null.caps, null.state, null.out);
    EXPECT_STREQ(null.state.vendor, "");
    EXPECT_STREQ(null.state.extensions, "");
    EXPECT_NE(null.out.log.find("OpenGL Version   :  (100)\n"), std::string::npos);
    // The log keeps its 48 lines even when nothing is known: empty strings and zero limits still
    // get their lines.
    EXPECT_EQ(lines_of(null.out.log).size(), 48u + 0u) << null.out.log;
}

TEST(OglExtensions, HardwareNotices)
{
    // Each row gives the driver's strings and the one notice expected from them, where `line` is
    // the number carried by the notice and `first` is a part of its first text line. The pairs
    // show what decides: --force_run turns the 1.2 quit notice into an information one with the
    // same text, and an ATI driver gets the outdated driver notice at 1.5 but none at 2.0.
    const struct {
        const char* vendor;
        const char* renderer;
        const char* version;
        const char* extensions;
        const char* options;
        int kind, line;   // 0, 0: no notice
        const char* first;
        int glsl;
    } rows[] = {
        {"X", "R", "1.2", "", "", t_quit, 857, "Your card must at least support OpenGL 1.4", 0},
        {"X", "R", "1.2", "GL_EXT_blend_func_separate", "", t_quit, 857, "16 MB of VRAM and multitexturing", 0},
        {"X", "R", "1.2", "", "--force_run", t_info, 857, "Your card must at least support OpenGL 1.4", 0},
        {"X", "GDI Generic", "1.4", "", "", t_quit, 857, "You do not have OpenGL drivers installed!", 0},
        {"X", "Generic", "1.4", "", "", t_info, 870, "I can not find a 3-D accelerator card", 0},
        {"X", "Mesa GLX Indirect", "2.1", "", "", t_info, 870, "I can not find a 3-D accelerator", 1},
        {"ATI Technologies Inc.", "R", "1.5", "GL_ARB_shader_objects GL_ARB_vertex_shader "
         "GL_ARB_fragment_shader GL_ARB_shading_language_100", "", t_info, 884, "newer ATI graphics card", 0},
        {"ATI Technologies Inc.", "R", "2.0", "", "", 0, 0, "", 1},
        {"NVIDIA Corporation", "R", "1.5", "GL_ARB_shader_objects GL_ARB_vertex_shader "
         "GL_ARB_fragment_shader GL_ARB_shading_language_100", "", t_info, 894, "newer nVidia graphics card", 0},
        {"Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 22.3.6",
         "", "", 0, 0, "", 1},
    };
    for (const auto& r : rows) {
        Detected d;
        detect(d, r.vendor, r.renderer, r.version, r.extensions, r.options);
        const std::string what = std::string(r.vendor) + " / " + r.renderer + " / " + r.version;
        // Checked before the branch below, so rows without a notice also prove that the shading
        // language was kept.
        EXPECT_EQ(d.caps.glsl_avail, r.glsl) << what;
        if (r.kind == 0) {
            EXPECT_TRUE(d.out.notices.empty()) << what;
            continue;
        }
        // Must be an ASSERT: the next line takes element 0, which does not exist if no notice was
        // raised.
        ASSERT_EQ(d.out.notices.size(), 1u) << what;
        const OGL_notice& n = d.out.notices[0];
        EXPECT_EQ(n.kind, r.kind) << what;
        EXPECT_EQ(n.line, r.line) << what;
        EXPECT_NE(n.lines[0].find(r.first), std::string::npos) << what << ": " << n.lines[0];
        for (int i = 0; i < 4; ++i) {
            // Of the rows here, the ATI notice (884) and the nVidia one (894) have their third
            // text line empty. Everywhere else all four lines must hold text.
            const bool blank = r.line >= 884 && i == 2;   // the drivers notice's empty line
            EXPECT_EQ(n.lines[i].empty(), blank) << what << " line " << i;
        }
    }
    // The shading language the outdated driver loses is still logged as detected.
    Detected ati;
    detect(ati, "ATI Technologies Inc.", "R", "1.5",
           "GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_fragment_shader GL_ARB_shading_language_100");
    // The log is written before the correction: it says 1 although caps.glsl_avail ends as 0, as
    // the table above checks. The search stops after "1 " because the version text follows.
    EXPECT_NE(ati.out.log.find("glsl_avail       : 1 "), std::string::npos);
    EXPECT_TRUE(ati.out.notices[0].lines[2].empty());
}

TEST(OglExtensions, OnTheRealContext)
{
    // Capturing starts before the window is made, so the text holds everything logged up to the
    // end of detection.
    core_log_capture log;
    // The options are global here, not passed in as in the other tests. A switch left over from
    // elsewhere could turn off the flags checked below.
    CMD_options.clear();
    // The window has to exist before OGL_init_extensions, which reads its strings and limits from
    // the current GL context.
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    // Starts from empty capabilities, so the flags checked below come from this detection.
    OGL_caps = OGL_caps_rec{};
    OGL_init_extensions();
    const std::string text = log.text();
    EXPECT_NE(text.find("OpenGL Vendor    : "), std::string::npos);
    // Ties the test to Mesa's software renderer: on a hardware driver this check fails even if
    // detection works.
    EXPECT_NE(text.find("OpenGL Render    : llvmpipe"), std::string::npos) << text;
    EXPECT_NE(text.find("use_vsync2       : 0\n"), std::string::npos);
    EXPECT_EQ(text.find("OGL_extensions"), std::string::npos) << "a notice was raised:\n" << text;
    EXPECT_EQ(text.find("WARNING: extension missing proc"), std::string::npos) << text;
    EXPECT_EQ(OGL_caps.threaded_avail, 0);
    EXPECT_EQ(OGL_caps.multitex_avail, 1);
    EXPECT_NE(OGL_entry.glActiveTextureARB, nullptr);
    // Only lower bounds are checked, because the exact limits depend on the installed Mesa.
    EXPECT_GE(OGL_state.tex_units, 1);
    EXPECT_GE(OGL_caps.max_tex_size, 2048);
}

}  // namespace
