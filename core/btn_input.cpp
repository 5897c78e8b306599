// The input globals.
#include "core/btn_input.h"

// Holds the shared input record and resets the flags that last one frame.
BTN_input_rec BTN_input;

void BTN_clear_frame_input()
{
    BTN_input.cursor_mode = 0;
    BTN_input.enter = BTN_input.escape = BTN_input.del = 0;
    BTN_input.mouse_down = BTN_input.mouse_up = 0;
    BTN_input.key_down = 0;
}
