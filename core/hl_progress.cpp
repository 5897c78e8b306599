// The start-up progress screen.
#include "core/hl_progress.h"

#include <algorithm>

#include "core/btn_input.h"

int HL_progress_count = 0;

static HL_progress_drawer hl_progress_draw = nullptr;   // the toolkit's (HL_set_progress_drawer)

void HL_set_progress_drawer(HL_progress_drawer draw)
{
    hl_progress_draw = draw;
}

void HL_draw_progress(const std::string& text, const float* fraction)
{
    if (!BTN_input.ui_ready)
        return;
    float f = 0;
    if (fraction != nullptr) {
        f = *fraction;
    } else {
        f = static_cast<float>(HL_progress_count) / 100.0f;
        ++HL_progress_count;
    }
    if (!(f >= 0.02f))   // also a fraction that is not a number
        f = 0.02f;
    f = std::min(f, 1.0f);
    if (hl_progress_draw != nullptr)
        hl_progress_draw(text, f);
}
