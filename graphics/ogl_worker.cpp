// Worker OpenGL contexts and the thread layer's GL hooks.
#include "graphics/ogl_worker.h"

#include "core/hl_log.h"
#include "core/thread_pool.h"
#include "graphics/ogl_caps.h"
#include "graphics/ogl_extensions.h"
#include "platform/plat_window.h"

// The log line that opens the report of each failed step.
static const char* ogl_worker_step_text(PLAT_worker_step step)
{
    switch (step) {
    case PLAT_worker_window: return "Could not create/get compatible DC: ";
    case PLAT_worker_format: return "Could not set pixel format on worker DC: ";
    case PLAT_worker_create: return "Could not make loader gl context: ";
    case PLAT_worker_share: return "Could not share lists: ";
    case PLAT_worker_current: return "Could not set loader ctx: ";
    case PLAT_worker_done: break;
    }
    return "";
}

int HL_make_worker_context()
{
    const PLAT_worker_step step = PLAT_gl_worker_context();
    if (step == PLAT_worker_done)
        return 1;
    HL_log << ogl_worker_step_text(step) << PLAT_video_error_code() << "\n";
    HL_log << "OGL: " << PLAT_video_error() << "\n";
    HL_log.flush();
    return 0;
}

// A hook's result for a platform call: 0 on success, else the system's
// error number, or -1 when it named none (a failure never reads as 0).
static int ogl_hook_result(bool ok)
{
    if (ok)
        return 0;
    const int code = PLAT_video_error_code();
    return code != 0 ? code : -1;
}

void OGL_install_thread_hooks()
{
    THREAD_gl.threaded_gl = [] { return OGL_caps.threaded_avail; };
    THREAD_gl.main_context = [] { return PLAT_gl_context(0); };
    THREAD_gl.disable_threaded_gl = OGL_disable_threaded_gl;
    THREAD_gl.release_current = [] { return ogl_hook_result(PLAT_gl_make_current(-1, -1)); };
    THREAD_gl.make_main_current = [] { return ogl_hook_result(PLAT_gl_make_current(0, 0)); };
    THREAD_gl.make_worker_context = HL_make_worker_context;
}
