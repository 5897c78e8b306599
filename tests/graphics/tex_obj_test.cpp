// Texture objects: the load's scale of a file image, the load states of a
// file that loads and of one that is missing, and the range checks that end
// the program.
#include "graphics/tex_obj.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "graphics/ogl_caps.h"
#include "graphics/ogl_gl.h"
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
