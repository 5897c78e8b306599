// The screen record.
#include "graphics/ogl_screen.h"

#include "graphics/ogl_monitor.h"
#include "graphics/ogl_state.h"

// Holds the one screen record and fills in start-up settings before starting the video system.
OGL_screen_rec OGL_screen;

void OGL_screen_defaults()
{
    OGL_screen.windowed_width = 800;
    OGL_screen.windowed_height = 600;
    OGL_state.tex_res = 5;
    OGL_state.alias_req = 0;
    OGL_video_start();
}
