// Server options of the command line: "--install_name" sets the release
// folder, "--server" replaces the server list by one server, "--add_server"
// appends one, "--server_clone=N" appends N copies of the first server.
// Owns no state; edits INST_release_folder and INST_server_list.
#pragma once

#include <string>

#include "installer/servers/server_list.h"

// Most copies "--server_clone" adds; each copy is a download slot.
inline constexpr int INST_server_clone_max = 1000;

// Applies the four options in the order above (each only when given).
void INST_apply_server_options();

// A record from an option value: host before the first "/", path from it
// (a value without "/" is a host with the path "/") + release folder + "/",
// the third field the whole value.
INST_server_rec INST_server_from_option(const std::string& value);

// The count of "--server_clone", read as HL_text_to_int reads numbers.
int32_t INST_server_clone_count(const std::string& value);
