// GL state recovery for the alert pop-up.
#include "graphics/ogl_recover.h"

#include "graphics/ogl_caps.h"
#include "graphics/ogl_frame.h"
#include "graphics/ogl_gl.h"

void OGL_recover_state()
{
    glEnd();
    OGL_frame_flush();   // the frame's own list runs first and is closed
    glEndList();
    for (int i = 0; i < 30; ++i)
        glGetError();   // the two calls above err when nothing was open
    if (OGL_caps.glsl_avail && OGL_caps.glUseProgramObjectARB)
        OGL_caps.glUseProgramObjectARB(0);
    if (OGL_caps.framebuf_avail && OGL_caps.glBindFramebufferEXT)
        OGL_caps.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}
