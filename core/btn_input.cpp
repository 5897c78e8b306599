// The input globals.
#include "core/btn_input.h"

BTN_input_rec BTN_input;
