// The License screen: the licence terms with the commercial-use page, and
// CONTINUE (to Check Servers) only while "I agree!" is ticked; GO BACK to
// Welcome, OPTIONS dimmed. Texts are translated as they are drawn.
#pragma once

#include "installer/wizard/wiz_frame.h"

// Ignores `first_entry`; always returns 0.
int INST_screen_license(int first_entry, INST_screen_record* record);
