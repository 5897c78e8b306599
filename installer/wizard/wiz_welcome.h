// The Welcome screen: the first step. Each first entry clears the
// agreement, reads the registration list again, builds the step list and
// clears away what an earlier transfer run left (slot archives, transfer
// state). Every frame: the greeting, the warning when a copy is already
// registered, the beta check box ("_get_beta"), OPTIONS enabled, CONTINUE
// to License. Texts are translated as they are drawn.
#pragma once

#include "installer/wizard/wiz_frame.h"

// The License check box; cleared by every first entry of Welcome.
extern int INST_eula_agreed;

// The wizard's steps, in order.
enum INST_step_id : int {
    INST_step_welcome = 0,
    INST_step_license,
    INST_step_check_servers,
    INST_step_pick_destination,
    INST_step_install,
    INST_step_finish,
};
// The screen of step `step`; none for a step whose screen the program lacks.
INST_screen_fn INST_step_screen(int step);

// Always returns 0: Welcome moves on only through the frame's buttons.
int INST_screen_welcome(int first_entry, INST_screen_record* record);
