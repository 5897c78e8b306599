// Mount points of optical discs (iso9660 and udf file systems), read from
// the system's table of mounts, in table order. The table file can be
// pointed elsewhere so tests can offer fixture folders as discs. Holds only
// that path; main thread.
#pragma once

#include <string>
#include <vector>

// The mount points of optical-disc file systems, each ending in "/".
// An unreadable table gives an empty list.
std::vector<std::string> PLAT_optical_mounts();

// Reads mounts from `table_path` instead of "/proc/self/mounts"; "" restores it.
void PLAT_mounts_set_table(const std::string& table_path);
