// Texture objects: the load's scale of a file image, the load states of a
// file that loads and of one that is missing, the filters of the images
// drawn a texel a pixel while the layout is scaled, and the range checks
// that end the program.
#include "graphics/tex_obj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "graphics/ogl_caps.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/tman.h"
#include "tests/support/core_runtime.h"
#include "tests/support/image_fixture.h"
#include "tests/support/tex_fixture.h"

namespace {

// The scale keeps a picture within the largest texture, and neither side
// of the scaled picture falls to 0 pixels, however thin the picture is.
TEST(TexObj, ScaleKeepsWithinTheLargestTextureAndAtLeastAPixel)
{
    const struct {
        int max_tex_size, flags, width, height;
        float scale;
        int scaled_width, scaled_height;
    } cases[] = {
        {2048, 1, 300, 200, 1.0f, 300, 200},
        {2048, 1 | TEX_res_down, 300, 200, 0.5f, 150, 100},
        {1024, 1, 2048, 1, 0.5f, 1024, 1},
        {64, 1, 1536, 1, 1.0f / 32, 48, 1},
        {64, 1, 3, 2048, 1.0f / 32, 1, 64},
    };
    const int tex_res = OGL_state.tex_res, max_size = OGL_caps.max_tex_size;
    OGL_state.tex_res = 5;   // a resolution factor of 1
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " within " << c.max_tex_size);
        OGL_caps.max_tex_size = c.max_tex_size;
        TEX_obj t(1, 0, "t.png", c.flags, 0);
        EXPECT_FLOAT_EQ(t.compute_scale(1.0f, c.width, c.height), c.scale);
        EXPECT_EQ(t.width, c.scaled_width);
        EXPECT_EQ(t.height, c.scaled_height);
    }
    OGL_state.tex_res = tex_res;
    OGL_caps.max_tex_size = max_size;
}

// Before its load a texture has no image; a file that decodes leaves it
// loaded with a GL name and the uploaded size; a missing one leaves it
// loaded as a 2 x 2 image of no bytes, which binds the grey texture.
TEST(TexObj, LoadStatesOfAFoundAndAMissingFile)
{
    TexTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    core_temp_dir dir;
    image_png_spec png;
    png.width = 8;
    png.height = 4;
    png.pixels.assign(8 * 4 * 4, 200);
    std::ofstream(dir.path + "found.png", std::ios::binary) << image_png_bytes(png);
    const struct {
        const char* file;
        int result;
        bool named;
        int upload_width, upload_height;
        bool has_bytes;
    } cases[] = {
        {"found.png", 1, true, 8, 4, true},
        {"missing.png", 0, false, 2, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TEX_obj t(30, 0, dir.path + c.file, 0x2, 0);
        EXPECT_EQ(t.loaded.load(), 0);
        EXPECT_EQ(t.byte_size, 0);
        EXPECT_EQ(t.load(), c.result);
        EXPECT_EQ(t.loaded.load(), 1);
        EXPECT_EQ(t.gl_name.load() != 0, c.named);
        EXPECT_EQ(t.upload_width, c.upload_width);
        EXPECT_EQ(t.upload_height, c.upload_height);
        EXPECT_EQ(t.byte_size > 0, c.has_bytes);
        t.bind(0, 0);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, c.named ? GLint(t.gl_name.load()) : GLint(TMAN_ref_grey));
    }
}

// The minifying filter GL holds for `ref`'s texture.
GLint min_filter_of(TMAN_ref ref)
{
    TMAN_bind(ref, 0, 0);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    return filter;
}

// An 8 x 8 image of the scratch buffer loaded at `ref` with `flags`: four
// texels of 40 and 200 in turn, so that each 2 x 2 box means 120.
void load_stripes(TMAN_ref ref, int flags)
{
    for (int i = 0; i < 8 * 8; ++i)
        std::memset(TMAN_scratch_pixels + 4 * i, i % 2 ? 200 : 40, 4);
    TMAN_scratch_width = TMAN_scratch_height = 8;
    ASSERT_EQ(TMAN_load(0, ref, flags, 2, "scratch_array-stripes"), ref);
}

// The interface images (nearest, with mipmaps) are sampled from their
// nearest texel while the layout stands at its own size, and from their
// mipmaps, trilinearly, while it is drawn scaled down: those loaded before
// the scale changed and those loaded after. A nearest image without
// mipmaps stays nearest.
TEST(TexObj, InterfaceImagesMinifyFromTheirMipmapsWhileTheLayoutIsScaled)
{
    TexTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    const float scale = OGL_screen.ui_scale;
    constexpr TMAN_ref before = 40, after = 41, plain = 42;
    load_stripes(before, 0x40262);
    load_stripes(plain, 0x40242);
    EXPECT_EQ(min_filter_of(before), GL_NEAREST);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 4) << "a mipmap level below the image";

    OGL_screen.ui_scale = 0.5f;
    TMAN_follow_layout_scale();
    load_stripes(after, 0x40262);
    EXPECT_EQ(min_filter_of(before), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(min_filter_of(after), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(min_filter_of(plain), GL_NEAREST);
    unsigned char level1[4 * 4 * 4] = {};
    TMAN_bind(after, 0, 0);
    glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1);
    EXPECT_NEAR(level1[0], 120, 1) << "the box mean of the image";

    OGL_screen.ui_scale = 1;
    TMAN_follow_layout_scale();
    EXPECT_EQ(min_filter_of(before), GL_NEAREST);
    EXPECT_EQ(min_filter_of(after), GL_NEAREST);
    OGL_screen.ui_scale = scale;
}

// A side, a flags word or a colour outside its range ends the program
// naming the texture.
TEST(TexObj, OutOfRangeValuesEndTheProgram)
{
    core_in_temp_folder here;
    EXPECT_EXIT(TEX_check_size(0, "thin.png"), ::testing::ExitedWithCode(1), "less than 1 or greater than 2048");
    EXPECT_EXIT(TEX_check_size(2049, "wide.png"), ::testing::ExitedWithCode(1), "less than 1 or greater than 2048");
    EXPECT_EXIT(TEX_check_filter(TEX_flags_limit, "flags.png"), ::testing::ExitedWithCode(1),
                "Trying to bind an invalid filter type!");
    EXPECT_EXIT(TEX_check_filter(-1, "flags.png"), ::testing::ExitedWithCode(1), "invalid filter type");
    TEX_obj colourless(31, 0, "none.png", 0, 0);
    EXPECT_EXIT(colourless.load(), ::testing::ExitedWithCode(1), "BAD color enum for tman");
}

}  // namespace
