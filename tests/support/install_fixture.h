// Helpers of the install engine's tests: file-table records, a temporary
// install folder removed at the end, and small file utilities.
#pragma once

#include "installer/directory/file_table.h"

#include <string>
#include <utility>
#include <vector>

// The user folders every install receives, relative to the install folder.
extern const char* const INSTALL_USER_FOLDERS[7];

// A version record with the fields the planning reads.
INST_file_version install_version(const std::string& path, const std::string& sig_want,
                                  int32_t os_code = 0, const std::string& sig_have = "NONE");

// Appends an entry of the given versions (oldest first) to INST_file_table.
void install_add_entry(std::initializer_list<INST_file_version> versions);

// A fresh folder under the system's temporary folder, ending in "/",
// removed with everything in it when the object goes.
struct install_temp_dir {
    install_temp_dir();
    ~install_temp_dir();
    std::string path;
};

// The engine before an installation into `tmp`: the user data folder
// (XDG_DATA_HOME) at "data", the install folder "inst/" and the temporary
// folder there; no files, no servers, not started, no modified-file
// question, every kind of file wanted.
void install_engine_setup(const install_temp_dir& tmp);

// Writes `data` to `path`, creating the folders above it.
void install_write_file(const std::string& path, const std::string& data);

// The whole content of a file; empty when it cannot be read.
std::string install_read_file(const std::string& path);

// The MD5 of `data` as 32 lower-case hexadecimal digits.
std::string install_md5(const std::string& data);

// Writes a zip archive holding one entry `name` with `data` (stored as
// given, so names like "../x" can be made). True on success.
bool install_make_zip(const std::string& zip_path, const std::string& name, const std::string& data);

// The same with several entries, each a name and its data, in this order.
bool install_make_zip(const std::string& zip_path, const std::vector<std::pair<std::string, std::string>>& entries);

// The same made by Info-ZIP's zip, each entry named afterwards with
// zipnote, so a name may repeat or hold folders the archive does not list.
bool install_zip_tool(const std::string& zip_path, const std::vector<std::pair<std::string, std::string>>& entries);

// Entries of `folder` and everything below it, relative, "/" after folders,
// sorted; dot-names included.
std::vector<std::string> install_list_tree(const std::string& folder);
