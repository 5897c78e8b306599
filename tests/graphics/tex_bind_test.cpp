// The texture binding cache under a real context. A bind the cache skips
// leaves GL as it was, so changes made behind its back show which binds
// reached GL.
#include "graphics/tex_bind.h"

#include <gtest/gtest.h>

#include "graphics/ogl_caps.h"
#include "graphics/ogl_gl.h"
#include "tests/support/gl_window.h"

namespace {

// The 2D texture name GL itself holds for `unit`, asked of GL and not of the cache, so it exposes
// a bind that was skipped. Unit 0 is made active again before returning, because the plain GL
// calls in the tests, and env_mode(), act on whichever unit is active.
GLint bound(GLenum unit = GL_TEXTURE0)
{
    if (OGL_entry.glActiveTextureARB != nullptr)
        OGL_entry.glActiveTextureARB(unit);
    GLint n = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &n);
    if (OGL_entry.glActiveTextureARB != nullptr)
        OGL_entry.glActiveTextureARB(GL_TEXTURE0);
    return n;
}

GLint env_mode()
{
    GLint m = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &m);
    return m;
}

TEST(TexBind, RepeatedBindsReachGlOnce)
{
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    TEX_reset_bind_cache();
    TEX_bind_cache(5, 0, 0, GL_TEXTURE_2D);
    EXPECT_EQ(bound(), 5);
    EXPECT_EQ(env_mode(), GL_MODULATE);
    EXPECT_EQ(TEX_bound_modes[0], GL_MODULATE);

    // Name 9 and GL_REPLACE differ from what the cache remembers, 5 and GL_MODULATE. If either
    // bind below reached GL, 5 or GL_MODULATE would come back; finding 9 and GL_REPLACE proves
    // both were skipped.
    glBindTexture(GL_TEXTURE_2D, 9);   // behind the cache's back
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    TEX_bind_cache(5, 0, 0, GL_TEXTURE_2D);
    TEX_bind_cache(5, 0, GL_MODULATE, GL_TEXTURE_2D);   // 0 is GL_MODULATE
    EXPECT_EQ(bound(), 9) << "no GL call for a repeated bind";
    EXPECT_EQ(env_mode(), GL_REPLACE);

    TEX_bind_cache(6, 0, TEX_env_keep, GL_TEXTURE_2D);
    EXPECT_EQ(bound(), 6);
    EXPECT_EQ(env_mode(), GL_REPLACE) << "mode 33 leaves the environment";
    // The keep bind did not replace the remembered mode, which is still GL_MODULATE from texture
    // 5. Mode 0 therefore matches it and nothing is sent, though GL really holds GL_REPLACE.
    TEX_bind_cache(6, 0, 0, GL_TEXTURE_2D);
    EXPECT_EQ(env_mode(), GL_REPLACE) << "the old mode is not sent again";

    TEX_reset_bind_cache();
    TEX_bind_cache(6, 0, 0, GL_TEXTURE_2D);
    EXPECT_EQ(env_mode(), GL_MODULATE) << "after a reset both go out again";
}

TEST(TexBind, OtherUnitsAndCombinePresets)
{
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    ASSERT_NE(OGL_entry.glActiveTextureARB, nullptr);
    TEX_reset_bind_cache();
    TEX_bind_cache(11, 3, 0, GL_TEXTURE_2D);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0) << "unit 0 is active again";
    EXPECT_EQ(bound(GL_TEXTURE3), 11);
    EXPECT_NE(bound(GL_TEXTURE0), 11);

    // The capability is global, so it is saved here and put back below for later tests. Forcing it
    // to 1 and then 0 takes both paths whatever the driver offers.
    const int saved = OGL_caps.combine_avail;
    OGL_caps.combine_avail = 1;
    TEX_bind_cache(12, 0, 6, GL_TEXTURE_2D);
    GLint mode = 0, rgb = 0, src1 = 0;
    GLfloat alpha_scale = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &rgb);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE1_RGB, &src1);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_ALPHA_SCALE, &alpha_scale);
    EXPECT_EQ(mode, GL_COMBINE);
    EXPECT_EQ(rgb, GL_MODULATE);
    EXPECT_EQ(src1, GL_CONSTANT);
    EXPECT_EQ(alpha_scale, 4.0f) << "mode 6 ends with alpha scale 4";
    OGL_caps.combine_avail = 0;
    TEX_bind_cache(12, 0, 4, GL_TEXTURE_2D);
    // This checks the cache's record of the mode, not the environment GL ended up with.
    EXPECT_EQ(TEX_bound_modes[0], 4) << "without combine, mode 4 is handed to GL as it is";
    OGL_caps.combine_avail = saved;
    TEX_reset_bind_cache();
}

}  // namespace
