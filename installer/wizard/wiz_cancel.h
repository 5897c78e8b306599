// The cancel confirmation: before an install under way is abandoned (the
// wizard's QUIT on the Install screen, or going back to Pick Destination
// from it), asks whether to cancel it, and on "Cancel" deletes the partial
// installation. Deletes only the install folder this run's preparation made
// (INST_install_folder_made, still INST_install_path), never through a
// link, and never "/", the home folder, the desktop or the folder above the
// install folder. Keeps no state. Main thread only.
#pragma once

// Asks the two-button question. True on "Cancel", after the deletion (a
// deletion that stops part-way still answers true). False on "Continue",
// and also when the question ends without an answer (its pop-up replaced,
// or the quit flag set): then nothing is deleted.
bool INST_confirm_cancel();
