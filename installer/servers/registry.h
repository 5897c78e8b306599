// Registration list of installed copies: "volnair_install.txt" in the
// per-user data folder, one install folder a line (CR LF), only ever
// appended. Owns INST_install_registry, the recorded folders that still
// exist, in file order. Main thread only.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> INST_install_registry;   // recorded folders that exist

// Path of the registration file: the per-user data folder + "volnair_install.txt".
std::string INST_reg_file_path();

// Rebuilds INST_install_registry from the file; a missing file gives an
// empty list. Empty lines and folders that are gone are left out.
void INST_reg_read();

// Appends INST_install_path to the file unless a line equals it byte for
// byte; creates the file when missing; ends an unterminated last line first.
// A file that cannot be appended to gets a log line; nothing else happens.
void INST_reg_append();
