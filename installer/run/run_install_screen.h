// The Install screen: the wizard's step that carries out the plan. Every
// frame it runs the installation's frame (install_run: the preparation on
// the first frame of an installation, then a slice of transfer steps) and
// after every step that did not end the transfers rebuilds the record, so
// a frame shows what its last step left. Owns the screen's state
// (INST_install_screen), which every preparation resets. Main thread only.
//
// The record per frame:
//   preparation cancelled or failed: only next, Pick Destination; result 1
//   transfers go on:  title "Installing", the smoothed progress, under the
//                     bar the action line, in the body the time left and a
//                     line per server (run_install_lines), GO BACK to
//                     Pick Destination, CONTINUE dimmed, QUIT asks; result 0
//   transfers ended:  the title over what the frame's earlier steps left
//                     (nothing when its first step ended them), no GO BACK,
//                     next Finish; result 1
#pragma once

#include <string>

#include "installer/wizard/wiz_frame.h"

struct INST_install_screen_rec {
    float progress = 0.0f;   // smoothed share of the planned kilobytes installed, 0 to 1
};
extern INST_install_screen_rec INST_install_screen;

// The state of a new installation: progress 0.
void INST_install_screen_reset();

// Weight per second that one smoothing step gives the target, times the
// frame time.
inline constexpr double INST_INSTALL_SMOOTHING = 5.0;

// One smoothing step from `progress` towards kb_installed / kb_to_install
// with the weight 5 x `frame_time` (seconds), kept within 0 to 1. With
// nothing to install (or no number of kilobytes) the installation is all
// done: 1. A result that is no number gives 0.
float INST_install_smooth(float progress, float kb_installed, float kb_to_install, float frame_time);

// The whole percent of a download's received `fraction` (truncated, not
// rounded: the float nearest 0.29 gives "28"), in decimal digits without a
// sign; kept within "0" to "100", and "0" for no number.
std::string INST_file_percent(float fraction);

// The screen; ignores `first_entry` (a started installation is never
// prepared again).
int INST_screen_install(int first_entry, INST_screen_record* record);
