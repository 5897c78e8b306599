// Product DVD search and the relaunch from the disc.
#include "installer/servers/dvd_search.h"

#include <algorithm>
#include <cerrno>

#include "core/hl_alert.h"
#include "core/hl_utils.h"
#include "files/file_ops.h"
#include "files/vmap.h"
#include "graphics/frame_clock.h"
#include "platform/plat_mounts.h"

std::string INST_dvd_root;          // see dvd_search.h
int INST_dvd_found = 0;             // see dvd_search.h
float INST_dvd_next_scan = -1.0f;   // see dvd_search.h

// The marker accepts only version 900.
static const int dvd_versions[] = {900, 0};

bool INST_dvd_is_product_disc(const std::string& root)
{
    // The name is appended directly, so root must end with "/".
    VMAP_file map(root + "dvd_version.txt");
    // Without mapped data check_file is not called and the disc does not count.
    const bool found = map.begin != nullptr && map.check_file(VMAP_text, dvd_versions, "DVD") == 900;
    if (found)
        INST_dvd_root = root;
    map.VMAP_destroy();
    return found;
}

int INST_dvd_find(int force)
{
    if (force != 0)
        INST_dvd_next_scan = -1.0f;
    const float now = FRAME_now();
    if (now < INST_dvd_next_scan)
        return INST_dvd_found;
    // Set before the scan and whatever it finds, so an unforced call within the hour repeats the
    // old answer, even after a disc was inserted.
    INST_dvd_next_scan = now + 3600.0f;
    INST_dvd_found = 0;
    int discs = 0;
    for (const std::string& root : PLAT_optical_mounts()) {
        // Each match overwrites INST_dvd_root, so with several product discs the last one in mount
        // order stays.
        if (INST_dvd_is_product_disc(root)) {
            INST_dvd_found = 1;
            ++discs;
        }
    }
    if (discs > 1)
        ZAZIZU_alert(0, "I found multiple Volnair CDs in the drives!", "This is bad!",
                     "Pull out whatever CD you are not using now!",
                     "Otherwise I would not know which one to install from!", t_quit, "demo", 294);
    return INST_dvd_found;
}

int INST_dvd_relaunch(const std::string& program, const std::string& temp_folder)
{
    // An empty root would make the comparison below cover 0 characters and match every program.
    if (INST_dvd_root.empty())
        return 0;
    const size_t n = std::min(program.size(), INST_dvd_root.size());
    if (program.compare(0, n, INST_dvd_root, 0, n) != 0)
        return 0;
    // With an empty folder the copy's path would be the bare file name, relative to the current
    // folder.
    if (temp_folder.empty())
        return ENOENT;
    std::string name;
    HL_path_file_name(name, program);
    const std::string copy = temp_folder + name;
    if (const int err = FILE_copy_tree(program, copy))
        return err;
    return FILE_open_and_exit(copy, "", 0);
}
