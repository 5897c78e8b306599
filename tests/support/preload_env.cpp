/*
 * Builds the LD_PRELOAD entry for child programs from compile-time driver and sanitizer paths plus
 * the caller's library, and pins the GL driver in the test process itself.
 */
#include "tests/support/preload_env.h"

#include <dlfcn.h>

std::string preload_env(const std::string& library)
{
    std::string list;
#ifdef VOL_GL_DRIVER
    list += VOL_GL_DRIVER ":";
#endif
    list += library;
    // With no library, the driver's entry would end in a colon.
    if (!list.empty() && list.back() == ':')
        list.pop_back();
    if (list.empty())
        return "";   // the program links its runtime; the programs it starts get none
#ifdef VOL_SANITIZER_RUNTIME
    list = VOL_SANITIZER_RUNTIME ":" + list;
#endif
    return "LD_PRELOAD=" + list;
}

void preload_keep_gl_driver()
{
#ifdef VOL_GL_DRIVER
    dlopen(VOL_GL_DRIVER, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
#endif
}
