// The general preferences screen.
#include "installer/wizard/wiz_prefs.h"

void INST_screen_general_prefs() {}
