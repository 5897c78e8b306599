// The capability record and the entry-point lookup.
#include "graphics/ogl_caps.h"

#include <cstring>
#include <string>

#include "platform/plat_window.h"

// Holds the two global GL records and finds entry points by name, with a second try for extension
// names.
OGL_caps_rec OGL_caps;
OGL_entry_rec OGL_entry;

void* OGL_get_proc_from(const OGL_proc_lookup& lookup, const char* name)
{
    if (void* p = lookup(name))
        return p;
    const size_t n = std::strlen(name);
    // "glBindBufferARB" is retried as "glBindBuffer"; a bare "ARB" is not.
    if (n > 3 && (std::strcmp(name + n - 3, "ARB") == 0 || std::strcmp(name + n - 3, "EXT") == 0))
        return lookup(std::string(name, n - 3).c_str());
    return nullptr;
}

void* OGL_get_proc(const char* name)
{
    return OGL_get_proc_from(PLAT_gl_proc, name);
}
