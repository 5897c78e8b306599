// Monitors and display modes, addressed by the monitor's index on the
// desktop: a monitor's place and current mode, the switch to an exact mode
// for full screen, and the way back to the desktop's own mode. The window
// code sizes the window and switches to full screen with them. While the
// video system is not running no monitor can be read. Main thread only.
#pragma once

// The monitor's top-left corner and current mode (pixels, bits per pixel,
// hertz); any pointer may be null. Outputs are written only when the mode
// could be read; returns 1 then, else 0 with every output untouched.
int OGL_get_monitor_mode(int monitor, int* left, int* top, int* width, int* height,
                         int* bits, int* refresh);

// The part of the monitor a window may take (less the desktop's panels),
// its corner and size in pixels; any pointer may be null. 1 when it could
// be read, else 0 with every output untouched.
int OGL_get_monitor_usable(int monitor, int* left, int* top, int* width, int* height);

// Switches the monitor to the first listed mode that matches all four
// values exactly, trying the next match when one is refused. 1 on success,
// 0 when none matches or every match was refused (nothing changes then).
int OGL_set_monitor_mode(int monitor, int width, int height, int bits, int refresh);

// Gives the monitor back its own desktop mode. The result is not reported.
void OGL_restore_monitor_mode(int monitor);

// Starts the video system when it is not running; 1 when it runs. The first
// failure is written to the log with the system's reason.
int OGL_video_start();
