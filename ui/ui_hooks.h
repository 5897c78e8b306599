// The toolkit's side of the seams that the core layer owns: the frame's
// steps (pop-up state, menu bar, widgets, tips, key messages, the frame end,
// the missing-texture notices), the alert's pop-up, the start-up steps of
// the interface (menu bar and pop-up state, language check with its
// chooser, key bindings) and the folder chooser's pop-up. The program calls
// the fillers once, before the framework starts. No state.
#pragma once

struct FRAME_hooks;
struct HL_alert_hooks;
struct HL_frame_hooks;
struct HL_quit_hooks;

// Each writes the toolkit's entries into `hooks`, leaving the others.
void UI_fill_frame_hooks(HL_frame_hooks& hooks);
void UI_fill_alert_hooks(HL_alert_hooks& hooks);    // the alert's pop-up
void UI_fill_quit_hooks(HL_quit_hooks& hooks);      // the key bindings' reset
void UI_fill_clock_hooks(FRAME_hooks& hooks);       // a press drops the field focus
// The toolkit's own seam: the folder chooser's pop-up.
void UI_set_own_hooks();

// Start-up: the start language from "--lang" or the locale; none when
// neither names one the program has.
void UI_choose_language();
// Start-up: the menu bar emptied and the pop-up state set (type -1).
void UI_startup_gui();
// Start-up: when the current language is not available (or none was
// chosen), the language chooser; English until the user picks.
void UI_language_check();
// The three missing-texture notices, each shown once a run (no pop-up up).
void UI_texture_notices();
