// The file table: one global catalogue, emptied and appended by the reader.
#include "installer/directory/file_table.h"

INST_file_list INST_file_table;   // the release catalogue; see file_table.h

int INST_sig_is_md5(const std::string& sig)
{
    if (sig.size() != 32)
        return 0;
    for (char c : sig)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return 0;
    return 1;
}

bool INST_sig_same(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    if (!INST_sig_is_md5(a) || !INST_sig_is_md5(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20))   // digits already have the bit set
            return false;
    return true;
}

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
