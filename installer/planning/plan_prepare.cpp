#include "installer/planning/plan_prepare.h"

#include "installer/planning/plan_scan.h"
#include "installer/planning/plan_select.h"
#include "installer/planning/plan_totals.h"

#include <cstdint>

void INST_plan_prepare()
{
    uint32_t cursor = 0;
    float progress = 0;   // the caller blocks until the end, so nobody shows it
    while (!INST_plan_scan_signatures(cursor, 0, progress)) {
    }
    INST_plan_set_kinds(1, 1);
    INST_plan_clear_tile_selection();
    INST_plan_tally();
}
