// The pop-up types: the numbers that name the pop-up screens (the current
// one is OGL_screen.popup_type). The pop-up module (popup.h) switches
// between them; the widgets below it may ask which one is up. Constants
// only.
#pragma once

// Pop-up types.
enum {
    POPUP_none = 0,
    POPUP_eula = 1,
    POPUP_prefs = 2,
    POPUP_alert = 994,        // "BE ADVISED"
    POPUP_changed_files = 996,
    POPUP_two_choices = 997,
    POPUP_open = 998,
    POPUP_save = 999,
};
