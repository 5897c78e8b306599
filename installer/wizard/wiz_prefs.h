// The general preferences pop-up ("Prefs", type 2) that the wizard's OPTIONS
// button opens: the target system's list, the action-logging check box and
// the download client's proxy host and port. Every widget writes its setting
// at once; there is no OK or Cancel, and closing keeps what was changed. The
// port field shows the port the client uses (a number given without a text
// too), and a pop-up closed with nothing changed leaves every setting as it
// found it. The quit's preference write saves what is kept across runs.
// Keeps only the port setting found on opening. Main thread only.
#pragma once

#include <string>

// The proxy port number of a port text: 0 for an empty text (the client then
// uses port 80); an optional leading "+" or "-" and one to nine digits give
// their signed value; anything else (a sign alone, a sign or another byte
// among the digits, ten digits or more) gives -1.
int INST_proxy_port_of(const std::string& text);

// A panel of the pop-up as BTN_panel takes it, in pop-up units.
struct INST_prefs_rect {
    float x, y, width, height;
};
// The proxy panel along the bottom and the general one above it up to 28
// below the pop-up's top; their frames (which reach beyond these rectangles)
// stay apart.
void INST_prefs_panels(INST_prefs_rect& proxy, INST_prefs_rect& general);

// Opens the pop-up and runs it, each pass of its widgets followed by one
// frame of the program (HL_run_frame), until it is closed (its close boxes,
// Enter or Escape) or the quit flag is set. Returns with no pop-up up.
void INST_screen_general_prefs();
