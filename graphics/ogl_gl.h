// The one way into OpenGL: every file that calls GL includes this header,
// and only files of graphics/ do. It brings the GL 1.x functions, the
// extension enums and the function-pointer types of glext.h, and the few
// enums some headers lack, with the values the GL specifications give.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
