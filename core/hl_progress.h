// The start-up progress screen: one whole frame with a status line and a
// bar, drawn and presented at once, so texts show while the main thread is
// busy loading (start-up, and the texture manager's slow loads). Owns
// HL_progress_count. The drawing belongs to the toolkit, which sets it once
// (HL_set_progress_drawer); nothing is drawn before the interface is ready
// (BTN_input.ui_ready, set by the first pop-up type).
#pragma once

#include <string>

// Calls without a fraction so far.
extern int HL_progress_count;

// Draws the screen with `text` and the bar at `fraction` (0.02 to 1) and presents it.
using HL_progress_drawer = void (*)(const std::string& text, float fraction);
void HL_set_progress_drawer(HL_progress_drawer draw);

// Draws one progress screen. A null `fraction` advances the bar by one
// hundredth a call; a fraction below 0.02 or not a number draws 0.02.
void HL_draw_progress(const std::string& text, const float* fraction);
