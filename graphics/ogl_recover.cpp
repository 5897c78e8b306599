// GL state recovery for the alert pop-up.
#include "graphics/ogl_recover.h"

#include "graphics/ogl_caps.h"
#include "graphics/ogl_frame.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_record.h"

void OGL_recover_state()
{
    OGL_gl_end();         // closes a primitive left open, in the record or in GL
    OGL_frame_flush();   // the frame's record runs first
    for (int i = 0; i < 30; ++i)
        glGetError();   // the glEnd errs when nothing was open
    if (OGL_caps.glsl_avail && OGL_caps.glUseProgramObjectARB)
        OGL_caps.glUseProgramObjectARB(0);
    if (OGL_caps.framebuf_avail && OGL_caps.glBindFramebufferEXT)
        OGL_caps.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}
