// The file table: one global catalogue, emptied and appended by the reader.
#include "installer/directory/file_table.h"

INST_file_list INST_file_table;   // the release catalogue; see file_table.h

void INST_file_table_clear()
{
    while (!INST_file_table.empty())
        INST_file_table.pop_back();
}

int INST_file_table_add(INST_file_version&& version, std::string& prev_path)
{
    const std::string& path = version.path;
    if (path.empty() || path.back() == '/')
        return 1;
    if (INST_file_table.empty() || path != prev_path)
        INST_file_table.emplace_back();
    prev_path = path;
    INST_file_table.back().push_back(std::move(version));
    return 0;
}
