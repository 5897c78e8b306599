// The program's shut-down, in the order it runs: an open folder chooser
// closed, preferences and key bindings (full form, unless the run keeps its
// settings), the worker threads (full form), the display back to the
// desktop's mode, the windows, the video system, the run's temporary
// folder, the log. HL_quit runs it for the lower layers (the short form on
// fatal alerts). It does not end the process.
#pragma once

// `full` 1 at a normal end; 0 on the fatal paths (no preferences, key
// bindings or thread shut-down). Reports nothing; a step whose object does
// not exist does nothing.
void APP_quit(int full);
