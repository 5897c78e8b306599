// The toolkit's start-up steps, which the program's start-up calls in
// order (the start language, the menu bar and pop-up state, the language
// check with its chooser, the missing-texture notices of the overlay), and
// its entries of the lower layers' seams: the alert's pop-up and the
// progress screen's drawing. No state.
#pragma once

struct HL_alert_hooks;

// Writes the toolkit's entry (the alert's pop-up) into `hooks`, leaving the others.
void UI_fill_alert_hooks(HL_alert_hooks& hooks);
// The core's progress seam: the progress screen's drawing.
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
