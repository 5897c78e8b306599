#include "installer/run/install_run.h"

#include "core/hl_utils.h"
#include "installer/planning/plan_decide.h"
#include "installer/planning/plan_folders.h"
#include "installer/servers/registry.h"
#include "installer/transfers/xfer_loop.h"

int32_t INST_install_started = 0;

// Decides, makes the folders, resets and registers. False when the user
// cancelled or a folder could not be made (its alert was shown).
static bool run_prepare()
{
    if (!INST_plan_decide())
        return false;
    if (INST_plan_make_folders() != 0)
        return false;
    INST_xfer_reset();
    INST_install_started = 1;
    INST_reg_append();
    return true;
}

int INST_install_frame(INST_run_pass_fn after_pass, void* context)
{
    if (!INST_install_started && !run_prepare())
        return INST_RUN_TO_PICK;
    const float slice_start = float(HL_seconds());
    for (;;) {
        if (INST_xfer_step() != 0) {
            INST_xfer_reset();
            INST_install_started = 0;
            return INST_RUN_TO_FINISH;
        }
        if (after_pass)
            after_pass(context);
        const double left = double(slice_start) + INST_RUN_SLICE_SECONDS - HL_seconds();
        if (left <= 0)
            return INST_RUN_GOING;
        INST_xfer_wait(left);
    }
}
