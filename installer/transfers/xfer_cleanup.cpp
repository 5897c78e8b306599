#include "installer/transfers/xfer_cleanup.h"

#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/file_ops.h"
#include "installer/planning/inst_settings.h"

#include <vector>

std::set<std::string> INST_cleanup_set;

void INST_cleanup_record(const std::string& local_path)
{
    std::string folder = HL_path_folder(local_path);
    while (folder.size() > INST_install_path.size()) {
        INST_cleanup_set.insert(folder);
        folder.pop_back();
        folder = HL_path_folder(folder);
    }
}

void INST_cleanup_run()
{
    std::vector<std::string> names;
    std::vector<int> kinds;
    // A folder's path is a prefix of its subfolders' paths, so walking from
    // the greatest path down removes inner folders before their parents.
    for (auto it = INST_cleanup_set.rbegin(); it != INST_cleanup_set.rend(); ++it) {
        names.clear();
        kinds.clear();
        if (FILE_list_folder(*it, 0, names, kinds) != 0)
            continue;
        const int r = FILE_delete(*it);
        if (INST_log_actions)
            HL_log << "cleanup: DELETING  file " << *it << ", with result=" << r << ".\n";
    }
}
