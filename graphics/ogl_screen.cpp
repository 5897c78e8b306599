// The screen record.
#include "graphics/ogl_screen.h"

OGL_screen_rec OGL_screen;
