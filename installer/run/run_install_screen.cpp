// The Install screen.
#include "installer/run/run_install_screen.h"

#include <algorithm>

#include "core/hl_utils.h"
#include "files/lang.h"
#include "graphics/frame_clock.h"
#include "installer/planning/plan_totals.h"
#include "installer/run/install_run.h"
#include "installer/run/run_install_lines.h"
#include "installer/run/run_finish_screen.h"
#include "installer/transfers/xfer_loop.h"
#include "installer/wizard/wiz_cancel.h"
#include "installer/wizard/wiz_welcome.h"

INST_install_screen_rec INST_install_screen;

void INST_install_screen_reset()
{
    INST_install_screen = INST_install_screen_rec{};
}

float INST_install_smooth(float progress, float kb_installed, float kb_to_install, float frame_time)
{
    // Keeps a zero out of the division below, and the negated test also catches a value that is
    // not a number.
    if (!(kb_to_install > 0.0f))
        return 1.0f;
    // At 0.02 s a frame the weight is 0.1, so a bar at 0.5 with 80 of 100 kB installed moves to
    // 0.08 + 0.45 = 0.53.
    const double w = float(INST_INSTALL_SMOOTHING * frame_time);
    const double p = double(kb_installed) / double(kb_to_install) * w + (1.0 - w) * double(progress);
    // A frame longer than 0.2 s gives a weight above 1, and these limits keep the overshoot within
    // the bar.
    return p >= 0.0 ? float(std::min(p, 1.0)) : 0.0f;
}

std::string INST_file_percent(float fraction)
{
    const double x = double(fraction) * 100.0;
    // Limited before the cast, because converting an out-of-range double to int32_t is undefined.
    return HL_int_to_text(int32_t(x >= 0.0 ? std::min(x, 100.0) : 0.0));
}

// After every step that did not end the transfers: the whole record anew.
static void run_after_pass(void* context)
{
    auto* r = static_cast<INST_screen_record*>(context);
    // Updated first, since the body and the bar below both use the new value.
    INST_install_screen.progress = INST_install_smooth(INST_install_screen.progress, INST_xfer_state.kb_installed,
                                                       INST_totals.kb_to_install, FRAME_clock.frame_time);
    r->status = INST_action_line(INST_action_code, INST_current_file, INST_file_percent(INST_current_fraction));
    r->body = INST_install_body(INST_install_screen.progress);
    r->progress = INST_install_screen.progress;
    r->back = INST_step_screen(INST_step_pick_destination);
    r->next = nullptr;
    r->confirm_cancel = INST_confirm_cancel;
}

int INST_screen_install(int, INST_screen_record* r)
{
    // Must come before INST_install_frame, which sets INST_install_started while preparing; after
    // that call a new installation could not be told from a running one.
    if (!INST_install_started)   // this frame prepares: a new installation's bar starts at 0
        INST_install_screen_reset();
    const int result = INST_install_frame(run_after_pass, r);
    if (result == INST_RUN_TO_PICK) {
        r->next = INST_step_screen(INST_step_pick_destination);
        return 1;
    }
    LANG_translate(r->title, "Installing");
    if (result == INST_RUN_GOING)
        return 0;
    // An earlier step of this frame may have set GO BACK through run_after_pass.
    r->back = nullptr;
    r->next = INST_screen_finish;
    return 1;
}
