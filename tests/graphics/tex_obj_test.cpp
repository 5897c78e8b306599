// Texture objects: the load's scale of a file image.
#include "graphics/tex_obj.h"

#include <gtest/gtest.h>

#include "graphics/ogl_caps.h"
#include "graphics/ogl_state.h"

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

}  // namespace
