// The texture manager and texture objects under a real context: refs,
// names and reference counts, the grey fallback, the missing policies, the
// progress text, and what reaches GL (sizes, padding, sub-image updates).
#include "graphics/tman.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/btn_input.h"
#include "core/hl_progress.h"
#include "core/thread_pool.h"
#include "graphics/ogl_caps.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_state.h"
#include "graphics/tex_obj.h"
#include "tests/support/core_runtime.h"
#include "tests/support/tex_fixture.h"
#include "tests/support/image_fixture.h"

namespace {

// A window with a fresh manager and the grey texture, and a folder for files.
struct TmanFixture : ::testing::Test {
    TexTestWindow window;
    core_temp_dir dir;

    // The check sits here and not in a constructor because a fatal failure in SetUp makes the test
    // framework skip the test body, which could not run without a context.
    void SetUp() override { ASSERT_TRUE(window.ok()) << window.why(); }
    std::string write(const std::string& name, const std::string& bytes)
    {
        // The name is appended with no separator, so dir.path must already end in one.
        const std::string path = dir.path + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is returned. An existing file is overwritten, which lets a test change an image
        // under the manager.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// The fill goes into alpha as well: the default gives pixels of alpha 200, and a test that needs
// an opaque image passes 255.
std::string rgba_png(int w, int h, unsigned char fill = 200)
{
    image_png_spec s;
    s.width = w;
    s.height = h;
    s.pixels.assign(static_cast<size_t>(w) * h * 4, fill);
    return image_png_bytes(s);
}

// Reads the binding of the active texture unit. The start value -1 is no texture name, so a failed
// query cannot pass for a real binding.
GLint bound_texture()
{
    GLint n = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &n);
    return n;
}

TEST_F(TmanFixture, GreyTextureIsTwoByTwoOf130AtName934)
{
    TEX_obj* grey = TMAN_get_obj(TMAN_ref_grey);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->gl_name.load(), 934u);
    TMAN_bind(TMAN_ref_grey, 0, 0);
    EXPECT_EQ(bound_texture(), 934);
    unsigned char px[2 * 2 * 3] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, px);
    for (unsigned char v : px)
        EXPECT_EQ(v, 130);
}

TEST_F(TmanFixture, AutomaticRefsByName)
{
    const std::string a = write("dir/a.png", rgba_png(4, 4));
    write("dir/b.png", rgba_png(4, 4));
    // The arguments are the missing policy, the manual ref (0 asks for an automatic one), the
    // flags, the load time and the name. An empty name gets no ref.
    EXPECT_EQ(TMAN_load(0, 0, 2, 2, ""), 0);
    const TMAN_ref first = TMAN_load(0, 0, 2, 2, a);
    EXPECT_EQ(first, TMAN_first_auto_ref);
    EXPECT_EQ(TMAN_load(0, 0, 2, 2, a), first);
    EXPECT_EQ(TMAN_get_obj(first)->refcount.load(), 2);
    // Parent steps are resolved in the text of the name, before it is compared with the known
    // ones: dir/sub need not exist for this to find a.png.
    EXPECT_EQ(TMAN_load(0, 0, 2, 2, dir.path + "dir/sub/../a.png"), first) << "a parent step";
    EXPECT_EQ(TMAN_load(0, 0, 2, 2, dir.path + "dir/b.png/.."), TMAN_load(0, 0, 2, 2, dir.path + "dir"))
        << "a final parent step";
    // The folder x..y has dots inside its name; it must be removed whole by the step after it,
    // leaving dir/b.png.
    const TMAN_ref odd = TMAN_load(0, 0, 2, 2, dir.path + "dir/x..y/../b.png");
    EXPECT_EQ(TMAN_get_obj(odd)->name_string(), dir.path + "dir/b.png");
    EXPECT_NE(TMAN_load(0, 0, 2, 2, dir.path + "dir/..b.png"), odd) << "\"/..b\" is no parent step";
    // A missing file still gets its ref and shows grey.
    const TMAN_ref missing = TMAN_load(0, 0, 2, 2, dir.path + "none.png");
    // With an automatic ref a missing file still returns a usable ref, whereas a manual ref
    // returns 0 in that case.
    EXPECT_GT(missing, first);
    TMAN_bind(missing, 0, 0);
    EXPECT_EQ(bound_texture(), 934);
}

// Every policy but 0 logs the missing texture; 1 to 3 raise their notice's
// flag; 4 is fatal (below); any other value only logs. The texture binds grey.
TEST_F(TmanFixture, EachMissingPolicy)
{
    const struct {
        int policy;
        bool logged, scenery, aircraft, other;
    } cases[] = {
        {0, false, false, false, false}, {1, true, true, false, false}, {2, true, false, true, false},
        {3, true, false, false, true},   {5, true, false, false, false}, {200, true, false, false, false},
    };
    for (const auto& c : cases) {
        TMAN_reset();   // fresh flags
        TMAN_init();
        // Opened anew for each policy, after the reset, so that the search sees the messages of
        // this one load.
        core_log_capture log;
        const std::string name = dir.path + "policy" + std::to_string(c.policy) + ".png";
        EXPECT_EQ(TMAN_load(c.policy, 21, 2, 2, name), 0) << c.policy;
        EXPECT_EQ(log.text().find("WARNING: we are missing the texture: " + name + ".\n") != std::string::npos,
                  c.logged)
            << c.policy;
        // Pairs each notice with its two functions, so that one loop also proves that a policy
        // raises no flag but its own.
        const struct {
            const char* what;
            bool raised;
            bool (*pending)();
            int (*ack)();
        } flags[] = {
            {"scenery", c.scenery, TMAN_missing_scenery_pending, TMAN_missing_scenery_ack},
            {"aircraft", c.aircraft, TMAN_missing_aircraft_pending, TMAN_missing_aircraft_ack},
            {"other", c.other, TMAN_missing_other_pending, TMAN_missing_other_ack},
        };
        for (const auto& f : flags) {
            EXPECT_EQ(f.pending(), f.raised) << c.policy << " " << f.what;
            if (!f.raised)
                continue;
            // A raised notice is acknowledged once and then stays quiet.
            EXPECT_EQ(f.ack(), 0) << c.policy << " " << f.what;
            // The first acknowledgement returns 0, a repeated one 1; after that the notice is no
            // longer pending.
            EXPECT_EQ(f.ack(), 1) << c.policy << " " << f.what;
            EXPECT_FALSE(f.pending()) << c.policy << " " << f.what;
        }
        // The load returned 0, yet slot 21 holds an object, so binding it is legal and falls back
        // to grey.
        TMAN_bind(21, 0, 0);
        EXPECT_EQ(bound_texture(), 934) << c.policy;
    }
}

// The red channel of the first pixel of the texture bound on unit 0.
int first_red()
{
    // glGetTexImage writes the whole level, so this buffer of 64 bytes limits the helper to
    // textures of at most 4 x 4 pixels.
    std::vector<unsigned char> px(4 * 4 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px[0];
}

// An automatic texture shared by several users: one object, loaded once,
// its count one a user; the pool's reference is taken when the load is
// queued and dropped after the load ran; a missing one shows grey to all.
TEST_F(TmanFixture, SharedTexturesCountTheirUsers)
{
    core_log_capture log;
    const int raw = 0x80002;   // RGBA without gamma correction
    const std::string a = write("dir/a.png", rgba_png(4, 4, 200));
    const TMAN_ref ref = TMAN_load(0, 0, raw, 2, a);
    // The new fill of 50 tells a second read of the file from a shared object: as long as the red
    // channel reads 200, the file was not loaded again.
    write("dir/a.png", rgba_png(4, 4, 50));   // changed behind the manager's back
    EXPECT_EQ(TMAN_load(0, 0, raw, 2, dir.path + "dir/sub/../a.png"), ref);
    EXPECT_EQ(TMAN_load(0, 0, raw, 2, a), ref);
    TEX_obj* t = TMAN_get_obj(ref);
    EXPECT_EQ(t->refcount.load(), 3);
    TMAN_bind(ref, 0, 0);
    EXPECT_EQ(first_red(), 200) << "loaded once, by the first user";

    UTL_threadpool pool(0);   // holds what is queued; the test runs it
    t->queue_load(&pool);
    t->queue_load(&pool);     // already queued: no second reference
    EXPECT_EQ(t->load_queued.load(), 1);
    // Three users and the one reference held for the queue make 4. Queuing twice must not add a
    // fifth, because the single run below gives back just one.
    EXPECT_EQ(t->refcount.load(), 4);
    // Stands in for a worker thread. The count falls from 4 to 3, so the object survives its own
    // run and t stays valid.
    EXPECT_EQ(t->run(-1), 0) << "the manager keeps the object";
    EXPECT_EQ(t->load_queued.load(), 0);
    EXPECT_EQ(t->refcount.load(), 3);
    TMAN_bind(ref, 0, 0);
    EXPECT_EQ(first_red(), 50) << "the queued load read the file again";
    t->queue_load(&pool);
    EXPECT_EQ(t->refcount.load(), 4) << "queued again once the load ran";
    // Gives back the reference taken by the last queue_load, which no thread of this empty pool
    // would do.
    t->run(-1);

    const std::string gone = dir.path + "dir/gone.png";
    const TMAN_ref missing = TMAN_load(3, 0, 2, 2, gone);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TMAN_load(3, 0, 2, 2, gone), missing);
    // One load above and three in the loop: a missing texture counts its users like a loaded one.
    EXPECT_EQ(TMAN_get_obj(missing)->refcount.load(), 4);
    EXPECT_EQ(core_count(log.text(), "WARNING: we are missing the texture: " + gone), 1) << "tried once";
    TMAN_bind(missing, 0, 0);
    EXPECT_EQ(bound_texture(), 934);
}

// A manual texture re-pointed at a missing file shows grey but keeps its GL
// texture, which its next good load fills again; the grey texture itself
// outlives its slot.
TEST_F(TmanFixture, GreyFallbackOfAReplacedTexture)
{
    const int raw = 0x80002;
    const std::string good = write("good.png", rgba_png(4, 4, 200));
    ASSERT_EQ(TMAN_load(0, 70, raw, 2, good), 70);
    // Kept to show that the fallback is chosen when binding: after the failed load 934 is bound,
    // while the object still owns this name.
    const unsigned name = TMAN_get_obj(70)->gl_name.load();
    EXPECT_EQ(TMAN_load(0, 70, 2, 2, dir.path + "gone.png"), 0);
    TMAN_bind(70, 0, 0);
    EXPECT_EQ(bound_texture(), 934);
    EXPECT_EQ(TMAN_get_obj(70)->gl_name.load(), name);
    EXPECT_TRUE(glIsTexture(name));
    ASSERT_EQ(TMAN_load(0, 70, raw, 2, good), 70);
    TMAN_bind(70, 0, 0);
    // The good load fills the old GL texture again instead of making a new one, so the name is
    // unchanged.
    EXPECT_EQ(bound_texture(), static_cast<GLint>(name));
    EXPECT_EQ(first_red(), 200);

    TMAN_unload(70);
    EXPECT_FALSE(glIsTexture(name)) << "an unloaded texture's name is deleted";
    EXPECT_EQ(TMAN_load(0, 71, 2, 2, dir.path + "gone.png"), 0);
    // Slot 71 has no image of its own and depends on 934. Unloading the grey slot must therefore
    // leave that GL texture alive, or the bind below would have nothing to show.
    TMAN_unload(TMAN_ref_grey);
    EXPECT_TRUE(glIsTexture(TMAN_ref_grey)) << "934 is never deleted";
    TMAN_bind(71, 0, 0);
    EXPECT_EQ(bound_texture(), 934);
    unsigned char px[2 * 2 * 4] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 130);
}

// The fatal notices come before any GL call, so these run without a window
// (a child that shares the parent's X connection cannot end cleanly).
TEST(Tman, FatalNoticesComeBeforeAnyUpload)
{
    core_in_temp_folder here;
    // The statement runs in a child process, so the exit does not end the test program and the
    // failed load leaves no trace in this one.
    EXPECT_EXIT(TMAN_load(4, 22, 2, 2, here.dir.path + "needed.png"), ::testing::ExitedWithCode(1),
                "Trying to load a texture that you do not have!");
    // Set in the parent, since the child inherits it. 300 is no power of two, and with flags 0
    // that is fatal for a scratch texture; the last test of the file loads the same size with
    // other flags.
    TMAN_scratch_width = 1024;
    TMAN_scratch_height = 300;
    EXPECT_EXIT(TMAN_load(4, 62, 0, 2, "scratch_array-y"), ::testing::ExitedWithCode(1),
                "Error: texture buffer has non-power-of-2 dims");
}

// Covers both sides of the limits: manual refs -1 and 1243 are refused while 1242 works, and a
// load time of 3 is refused. As each death happens in a child, the slots here change only through
// the calls outside EXPECT_DEATH.
TEST_F(TmanFixture, ConsistencyChecksEndTheProgram)
{
    core_in_temp_folder here;
    EXPECT_DEATH(TMAN_bind(77, 0, 0), "Null texture - how\\?");
    EXPECT_DEATH(TMAN_load(0, 1243, 2, 2, "x.png"), "Trying to bind too low or high a manual_ref!");
    EXPECT_DEATH(TMAN_load(0, -1, 2, 2, "x.png"), "Trying to bind too low or high a manual_ref!");
    EXPECT_DEATH(TMAN_load(0, 5, 2, 3, "x.png"), "Trying to create an invalid texture load_time!");
    EXPECT_DEATH(TMAN_unload(1243), "dynamic textures should be released");
    // Returns 0 for the missing file but leaves an object in slot 1241, which the next line needs
    // in order to spoil its count.
    EXPECT_EQ(TMAN_load(0, 1241, 2, 2, dir.path + "none.png"), 0);
    TMAN_get_obj(1241)->refcount = -1;
    EXPECT_DEATH(TMAN_get_obj(1241)->add_ref(), "Ref count never went positive");
    EXPECT_EQ(TMAN_load(0, 1242, 2, 2, dir.path + "none.png"), 0) << "1242 is a manual ref";
    TMAN_unload(600);   // never loaded: nothing happens
    TMAN_unload(1242);
    EXPECT_EQ(TMAN_get_obj(1242), nullptr);
}

// Kept outside the test because the drawer is a lambda without captures and could not reach a
// local vector.
std::vector<std::string> progress_texts;

TEST_F(TmanFixture, ProgressTextForSlowLoads)
{
    // This flag and the drawer are global, so both are put back at the end of the test.
    BTN_input.ui_ready = 1;
    HL_set_progress_drawer([](const std::string& text, float) { progress_texts.push_back(text); });
    progress_texts.clear();
    const std::string path = write("map.png", rgba_png(2, 2));
    // The first row shows the text; the others change the ref, the load time, or the ref and the
    // source, and must stay silent. A scratch texture has no file to announce.
    const struct {
        TMAN_ref ref;
        int load_time;
        std::string name;
        bool shown;
    } cases[] = {
        {363, 2, path, true},
        {359, 2, path, false},
        {400, 2, path, false},
        {363, 1, path, false},
        {365, 2, "scratch_array-x", false},
    };
    for (const auto& c : cases) {
        progress_texts.clear();
        // Without this the load of the previous row would be recent and could silence the text,
        // whatever the row is meant to show.
        TMAN_last_load_time = -10.0;   // the last load was long ago
        // Needed by the scratch row, which takes its size from these globals and not from a file.
        TMAN_scratch_width = TMAN_scratch_height = 2;
        TMAN_load(0, c.ref, 2, c.load_time, c.name);
        EXPECT_EQ(progress_texts.size(), c.shown ? 1u : 0u) << c.ref << " " << c.load_time;
        if (c.shown && !progress_texts.empty()) {
            EXPECT_EQ(progress_texts[0], "Loading bitmap " + path + ".");
        }
    }
    progress_texts.clear();
    // The last load time is left alone here, unlike in the loop: the same call that showed its
    // text in the first row is now too soon after another load.
    TMAN_load(0, 363, 2, 2, path);   // right after the previous load
    EXPECT_TRUE(progress_texts.empty());
    HL_set_progress_drawer(nullptr);
    BTN_input.ui_ready = 0;
}

TEST_F(TmanFixture, OddSizedPngIsPaddedToPowersOfTwo)
{
    core_log_capture log;
    // Filled with 255 to make the image opaque, so that the alpha channel tells image from
    // padding.
    const std::string path = write("odd.png", rgba_png(300, 200, 255));
    ASSERT_EQ(TMAN_load(0, 30, 0x2, 2, path), 30);
    TEX_obj* t = TMAN_get_obj(30);
    EXPECT_EQ(t->width, 300);
    EXPECT_EQ(t->height, 200);
    // Each side grows to the next power of two, 300 to 512 and 200 to 256, while width and height
    // keep the size of the image.
    EXPECT_EQ(t->upload_width, 512);
    EXPECT_EQ(t->upload_height, 256);
    EXPECT_NE(log.text().find("WARNING: texture " + path + " has a size that is not a power of 2"), std::string::npos);
    TMAN_bind(30, 0, 0);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 256);
    std::vector<unsigned char> px(512 * 256 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(px[3], 255) << "the image fills the lower left";
    // Row 199, column 299 is the last pixel of the image. The two checks after it look one column
    // to the right and one row further on, where the padding starts.
    EXPECT_EQ(px[(199 * 512 + 299) * 4 + 3], 255);
    EXPECT_EQ(px[(199 * 512 + 300) * 4 + 3], 0) << "padding is transparent";
    EXPECT_EQ(px[(200 * 512 + 10) * 4 + 3], 0);

    core_log_capture quiet;
    // Flag 0x8000 is the difference from the first load and silences the size warning. A new ref
    // and a new log keep the first load out of the result.
    ASSERT_EQ(TMAN_load(0, 31, 0x8002, 2, path), 31);
    EXPECT_EQ(quiet.text().find("not a power of 2"), std::string::npos);
}

TEST_F(TmanFixture, OversizedAndBrokenFilesAreMissing)
{
    image_png_spec wide;
    wide.width = 4096;
    wide.color_type = 0;
    // Colour type 0 is greyscale, one byte a pixel, so 4096 bytes make one row. A side of 4096 is
    // refused, here and in the DDS table below.
    wide.pixels.assign(4096, 9);
    EXPECT_EQ(TMAN_load(0, 40, 0x2, 2, write("wide.png", image_png_bytes(wide))), 0);
    EXPECT_EQ(TMAN_get_obj(40)->byte_size, 0);
    // The magic and header of a DDS file take 128 bytes. Height and width stand at offsets 12 and
    // 16, the pixel format flags at 80 and the format code at 84. Neither the flag nor the caps
    // bit for mipmaps is set, and one block of data follows.
    std::string dds(128, '\0');
    dds.replace(0, 4, "DDS ");
    dds[12] = dds[16] = 4;
    dds[80] = 0x4;
    dds.replace(84, 4, "DXT1");
    dds += std::string(8, '\0');
    EXPECT_EQ(TMAN_load(0, 41, 0x202, 2, write("nomips.dds", dds)), 0) << "no mipmap count";

    // DDS headers that lie about their sizes (BGRA, so no compression is
    // needed): refused as missing, never the size checks' fatal alerts.
    const auto bgra = [](uint32_t w, uint32_t h, size_t data) {
        // Four bytes a pixel: a 4 x 4 image with its chain takes 64 + 16 + 4 = 84 bytes, so 83 is
        // one byte short. 0xFFFFFFFC reads as -4 in a signed 32-bit field.
        return image_dds_bytes(image_dds_chain(w, h, data, 0x41));
    };
    const struct {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"4 x 4 with its chain", bgra(4, 4, 84), true},
        {"width 0", bgra(0, 4, 84), false},
        {"height 0", bgra(4, 0, 84), false},
        {"width 4096", bgra(4096, 4, 84), false},
        {"sides that read as negative", bgra(0xFFFFFFFCu, 4, 84), false},
        {"data shorter than the chain", bgra(4, 4, 83), false},
        {"a header and nothing after it", bgra(64, 64, 0), false},
    };
    int ref = 43;
    core_log_capture log;
    for (const auto& c : cases) {
        // A ref and a file of its own for each row, so that no earlier success can hide a failure.
        // The slot holds an object either way, and byte_size tells the two outcomes apart.
        EXPECT_EQ(TMAN_load(0, ref, 0x2, 2, write("lies/" + std::to_string(ref) + ".dds", c.bytes)), c.loads ? ref : 0)
            << c.what;
        EXPECT_EQ(TMAN_get_obj(ref)->byte_size > 0, c.loads) << c.what;
        ++ref;
    }
    EXPECT_NE(log.text().find("claims a DDS size of 0 x 4"), std::string::npos) << log.text();
}

TEST_F(TmanFixture, MagentaBmpPixelsBecomeTransparent)
{
    // A BMP header of 14 + 40 bytes, then one row: two pixels of 3 bytes, padded from 6 to a
    // multiple of 4. The fields set are the data offset (10), the width (18), the height (22) and
    // the bits per pixel (28).
    std::string bmp(54 + 8, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    bmp[18] = 2;
    bmp[22] = 1;
    bmp[28] = 24;
    const unsigned char px[6] = {255, 0, 255, 10, 20, 30};   // magenta, then B10 G20 R30
    bmp.replace(54, 6, reinterpret_cast<const char*>(px), 6);
    ASSERT_EQ(TMAN_load(0, 42, 0x2, 2, write("m.bmp", bmp)), 42);
    TMAN_bind(42, 0, 0);
    unsigned char out[2 * 1 * 4] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // Bytes 3 and 7 are the alpha of the two pixels: magenta turns transparent and the other
    // colour gets full alpha.
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[7], 255);
}

TEST_F(TmanFixture, DdsIsPreferredWhenCompressionIsThere)
{
    // A 4 x 4 DXT1 image with its full chain (4x4, 2x2, 1x1: three blocks).
    std::string dds(128, '\0');
    dds.replace(0, 4, "DDS ");
    dds[10] = 0x02;   // flags 0x20000
    dds[12] = dds[16] = 4;
    dds[80] = 0x4;
    dds.replace(84, 4, "DXT1");
    dds[110] = 0x40;  // caps 0x400000
    dds += std::string(24, '\0');
    write("icons/x.dds", dds);
    const std::string png = write("icons/x.png", rgba_png(4, 4));
    // Asks for the .png although a .dds of the same name lies beside it. The two differ in format,
    // so the format field tells which file was read.
    const TMAN_ref ref = TMAN_load(0, 50, 0x2, 2, dir.path + "icons/x.png");
    ASSERT_EQ(ref, 50);
    // Depends on the driver and the settings, so the expected format is worked out here: 0x83F0 is
    // DXT1 without alpha, 0x1908 is GL_RGBA.
    const bool dxt = OGL_caps.tex_comp_avail && OGL_state.prefer_dds;
    EXPECT_EQ(TMAN_get_obj(50)->format, dxt ? 0x83F0 : 0x1908);
    ASSERT_EQ(TMAN_load(0, 51, 0x202, 2, dir.path + "icons/x.png"), 51);
    EXPECT_EQ(TMAN_get_obj(51)->format, 0x1908) << "flag 0x200 never prefers DDS";
}

TEST_F(TmanFixture, ScratchTexturesUpdateInPlaceUnlessSubtexIsOff)
{
    // One byte a pixel, since these flags make an alpha texture.
    std::memset(TMAN_scratch_pixels, 7, 1024 * 16);
    TMAN_scratch_width = 1024;
    TMAN_scratch_height = 16;
    for (int subtex : {1, 0}) {
        OGL_caps.subtex_avail = subtex;
        ASSERT_EQ(TMAN_load(4, 60, 0x40203, 2, "scratch_array-fonts"), 60);
        // The glTexImage2D below acts on the bound texture, so ref 60 must be bound before it.
        TMAN_bind(60, 0, 0);
        // Change the storage behind the manager's back; only a full upload resets it.
        std::vector<unsigned char> rgb(1024 * 16 * 3, 1);
        // Gives the texture the same size but an RGB format. A sub-image update keeps that format,
        // a full upload replaces it with GL_ALPHA, so the internal format shows which path the
        // second load took.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1024, 16, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        ASSERT_EQ(TMAN_load(4, 60, 0x40203, 2, "scratch_array-fonts"), 60);
        GLint internal = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        if (subtex)
            EXPECT_EQ(internal, GL_RGB) << "updated with glTexSubImage2D";
        else
            EXPECT_EQ(internal, GL_ALPHA) << "uploaded anew";
        // Makes the next round start with a new texture instead of the one altered here.
        TMAN_unload(60);
    }
    // The capability is global and the loop left it at 0, so it is switched on again for later
    // tests.
    OGL_caps.subtex_avail = 1;
    TMAN_scratch_width = 1024;
    TMAN_scratch_height = 300;
    EXPECT_EQ(TMAN_load(4, 61, 0x40203, 2, "scratch_array-x"), 61) << "flags other than 0 accept any size";
}

}  // namespace
