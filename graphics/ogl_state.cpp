// The GL state record.
#include "graphics/ogl_state.h"

OGL_state_rec OGL_state;
