// The start-up progress screen: one whole frame with a status line and a
// bar, drawn and presented at once, so texts show while the main thread is
// busy loading. Owns HL_progress_count. The drawing belongs to the layers
// that have a window and widgets: they fill the hooks at start-up; until
// then, and while the pop-up state is not set, nothing is drawn.
#pragma once

#include <string>

// Calls without a fraction so far.
extern int HL_progress_count;

struct HL_progress_hooks {
    int (*ready)() = nullptr;   // non-zero once the pop-up state is set
    // Draws the screen with `text` and the bar at `fraction` (0.02 to 1) and presents it.
    void (*draw)(const std::string& text, float fraction) = nullptr;
};
void HL_set_progress_hooks(const HL_progress_hooks& hooks);

// Draws one progress screen. A null `fraction` advances the bar by one
// hundredth a call.
void HL_draw_progress(const std::string& text, const float* fraction);
