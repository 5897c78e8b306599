// The program's frame: everything one frame does, in order. The main loop
// runs it until the quit flag is set, and the modal loops of the alerts and
// pop-ups run it through HL_run_frame. Main thread only.
#pragma once

// One whole frame: the per-frame input cleared, the pop-up state's first
// frame, the window's messages pumped (waiting up to 16 ms for input), the
// frame clock, the key bindings, the toolkit's press handling and menu
// replay, the widgets' frame start, the wizard unless a pop-up is up, a
// chosen menu command, the overlay, the frame end that presents it, and the
// deletion of textures that other threads released.
void APP_frame();

// The program's handler of chosen menu items; the program has no menus, so
// nothing is ever chosen and it does nothing.
void INST_app_menu_command(int command);
