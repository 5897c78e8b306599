#include "tests/support/preload_env.h"

std::string preload_env(const std::string& library)
{
#ifdef VOL_SANITIZER_RUNTIME
    return "LD_PRELOAD=" VOL_SANITIZER_RUNTIME ":" + library;
#else
    return "LD_PRELOAD=" + library;
#endif
}
