// The toolkit's side of the seams that the core layer owns: the frame's
// steps (pop-up state, menu bar, widgets, tips, key messages, the frame end,
// the missing-texture notices), the alert's pop-up, the start-up steps of
// the interface (menu bar and pop-up state, language check with its
// chooser, key bindings) and the folder chooser's pop-up. The program calls
// UI_set_hooks once, before the framework starts. No state.
#pragma once

struct HL_frame_hooks;

// Writes the toolkit's entries into `hooks`, leaving the others as they are.
void UI_fill_frame_hooks(HL_frame_hooks& hooks);

// Sets the alert, start-up and quit hooks and the folder chooser's pop-up.
void UI_set_hooks();

// Start-up: the menu bar emptied and the pop-up state set (type -1).
void UI_startup_gui();
// Start-up: when the current language is not available (or none was
// chosen), the language chooser; English until the user picks.
void UI_language_check();
// The three missing-texture notices, each shown once a run (no pop-up up).
void UI_texture_notices();
