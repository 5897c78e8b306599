// Preparing a planning run: the signature scan of the chosen install folder
// and the totals, in the order every planner of a destination keeps (the
// wizard's screens and the headless tool). No state of its own. Main thread
// only, never while a signature scan is under way.
#pragma once

// Scans INST_install_path to completion within this call (waiting for every
// checksum job; at once for a folder that does not exist), switches both
// file kinds on, clears the tile selection and recomputes INST_totals.
void INST_plan_prepare();
