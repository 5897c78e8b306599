// State shared by the window, display, input and clipboard files of the
// platform layer: the SDL windows and contexts and the wanted full-screen
// modes. Only platform/ includes this header.
#pragma once

#include <SDL2/SDL.h>
#include <string>
#include <vector>

#include "platform/plat_window.h"

// Displays 0 to 3 can keep a wanted full-screen mode; a switch on any
// other is refused.
constexpr int plat_wanted_displays = 4;

inline bool plat_keeps_wanted(int display)
{
    return display >= 0 && display < plat_wanted_displays;
}

struct plat_video_state {
    bool started = false;               // SDL's video subsystem is up
    int owner_pid = 0;                  // the process that started it
    bool inherited = false;             // this process was forked from the owner: never start here
    SDL_Window* window[2] = {};         // 0 the main window, 1 the second
    SDL_GLContext context[2] = {};      // each window's own context
    PLAT_window_spec opened[2];         // what each window was opened with (its pixel format) ...
    int opened_depth[2] = {};           // ... and the depth buffer it got
    std::vector<SDL_GLContext> workers; // threads' own contexts on window 0, closed with it
    bool fullscreen[2] = {};            // the window is in full-screen mode
    bool has_wanted[plat_wanted_displays] = {};         // display i has a wanted full-screen mode
    SDL_DisplayMode wanted[plat_wanted_displays] = {};  // ... and this is it
    unsigned long x_window[2] = {};     // each window's id on the X server; 0 none
    bool gone[2] = {};                  // destroyed by another program: nothing more reaches it
    bool gone_told[2] = {};             // ... and its close message was sent
    std::string error;                  // text of the last failure
    int error_code = 0;                 // errno at the last failure; 0 when the system named none
};
extern plat_video_state plat_video;

// Records SDL's text of the last failure with `what` in front, and errno
// (which a step that wants its own code clears first); returns false.
bool plat_video_fail(const char* what);

// True in the process that started the video system. A process forked from
// it shares its connection to the display and must not use it: whatever it
// sent would reach the parent's windows and break the parent's connection.
bool plat_video_owned();

// The window index (0 or 1) of an SDL window id; -1 for none of ours.
int plat_window_index_of(Uint32 sdl_id);

// Marks window `index` destroyed from outside (each later X request on it
// fails and is ignored); the next pump sends its close message once.
void plat_window_gone(int index);

// The window whose destruction has not been told yet, marked as told; -1
// for none.
int plat_take_gone_window();

// Window index of an X window id; -1 for none of ours.
int plat_window_of_x(unsigned long x_window);
