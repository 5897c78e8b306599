// The drawing of the start-up progress screen: the window fill, a panel
// with the maker's address, the bar and the status line, presented at once.
// HL_draw_progress draws through PROGRESS_draw. Main thread.
#pragma once

#include <string>

// Draws one progress screen with the bar at `fraction` into the back buffer.
void PROGRESS_paint(const std::string& text, float fraction);
// PROGRESS_paint, then presents it.
void PROGRESS_draw(const std::string& text, float fraction);
