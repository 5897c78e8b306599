// The start-up progress screen.
#include "core/hl_progress.h"

#include <algorithm>

int HL_progress_count = 0;

static HL_progress_hooks hl_progress;   // filled by the window's layers at start-up

void HL_set_progress_hooks(const HL_progress_hooks& hooks)
{
    hl_progress = hooks;
}

void HL_draw_progress(const std::string& text, const float* fraction)
{
    if (hl_progress.ready == nullptr || !hl_progress.ready())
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
    if (hl_progress.draw != nullptr)
        hl_progress.draw(text, f);
}
