// Emptied-folder clean-up: the folders below the install folder that lost a
// file to a deletion of the transfer loop, and their removal once the loop
// has finished. Owns INST_cleanup_set, which only the server check empties
// (when it starts reading a catalogue). Main thread only.
#pragma once

#include <set>
#include <string>

// Folder paths ending in "/", strictly inside the install folder, byte order.
extern std::set<std::string> INST_cleanup_set;

// Records every folder above `local_path` that lies strictly inside
// INST_install_path; the install folder itself is never recorded.
void INST_cleanup_record(const std::string& local_path);

// Removes each recorded folder that lists no entry, deepest first, logging
// each removal when installer actions are logged. The set keeps its entries.
void INST_cleanup_run();
