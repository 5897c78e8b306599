// The general preferences screen.
#pragma once

// The "Prefs" pop-up; returns when it is closed.
void INST_screen_general_prefs();
