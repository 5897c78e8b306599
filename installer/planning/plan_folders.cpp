/*
 * Creates folders in three passes: the install folder with its parents, the folders of marked
 * downloads, then the fixed user folders. Every level goes through one helper that alerts on
 * failure, and the first two passes stop at the first error and hand its code up. The download
 * marks must be decided beforehand, since the second pass reads them from the file table.
 */
#include "installer/planning/plan_folders.h"

#include "core/hl_alert.h"
#include "files/file_error.h"
#include "files/file_ops.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_select.h"

#include <set>

std::string INST_install_folder_made;

// The user folders every install receives, in the order of creation.
static const char* const FOLDERS_USER[] = {
    "Output/", "Output/FMS plans", "Output/logbooks", "Output/replays",
    "Output/situations", "Resources/", "Output/preferences",
};

// Creates one folder level; an existing folder counts as created. Alerts on
// failure and returns the code, else 0. `made`, when given, tells whether
// this call made the folder.
static int folders_create(const std::string& path, bool* made = nullptr)
{
    const int err = FILE_create_folder(path);
    // Only code 0 means newly made; an existing folder gives another code that still is no
    // failure.
    if (made)
        *made = err == 0;
    if (!FILE_create_failed(err))
        return 0;
    INST_plan_alert_folder_failure(path, err);
    return err;
}

static int folders_make_chain()
{
    INST_install_folder_made.clear();
    std::string copy = INST_install_path;
    // Drops the last byte unchecked, so a non-empty install path has to end in "/".
    if (!copy.empty())
        copy.pop_back();
    // The part in front of the first "/" (a drive, or nothing) is never made.
    size_t slash = copy.find('/');
    // For "C:/Games/Vol/" the copy is "C:/Games/Vol": slash 2 and next 8 create "C:/Games", then
    // no further "/" ends the loop and the last level is left to the call below.
    while (slash != std::string::npos) {
        const size_t next = copy.find('/', slash + 1);
        if (next == std::string::npos)
            break;
        if (const int err = folders_create(copy.substr(0, next)))
            return err;
        slash = next;
    }
    bool made = false;
    const int err = folders_create(copy, &made);
    if (made)
        INST_install_folder_made = INST_install_path;
    return err;
}

static int folders_make_downloads()
{
    std::set<std::string> folders;   // byte order puts every parent first
    for (size_t e = 0; e < INST_file_table.size(); ++e) {
        const INST_file_entry& entry = INST_file_table[e];
        const INST_file_version& v = entry.back();
        if (!v.to_download || !INST_plan_is_wanted(unsigned(e), unsigned(entry.size() - 1)))
            continue;
        std::string rel = v.path;
        INST_path_strip_first_folder(rel);
        // "Res/bin/x.txt" adds "Res/bin", then "Res"; the first cut removes the file name, and a
        // leading "/" would leave an empty text, which is not inserted.
        for (size_t cut = rel.rfind('/'); cut != std::string::npos; cut = rel.rfind('/')) {
            rel.resize(cut);
            if (!rel.empty())
                folders.insert(rel);
        }
    }
    for (const std::string& rel : folders)
        if (const int err = folders_create(INST_install_path + rel))
            return err;
    return 0;
}

int INST_plan_make_folders()
{
    if (const int err = folders_make_chain())
        return err;
    if (const int err = folders_make_downloads())
        return err;
    // "Output/" has to stay ahead of its subfolders in the list, because each call makes a single
    // level.
    for (const char* user : FOLDERS_USER)
        folders_create(INST_install_path + user);
    return 0;
}

void INST_plan_alert_folder_failure(const std::string& folder, int code)
{
    // Both paths are shown because the folder that failed can lie above or below the install
    // folder.
    ZAZIZU_alert(0,
                 INST_translate("I am unable to install or update Volnair. An error occurred while "
                                "creating new folders. Make sure you are installing to a directory "
                                "that you have access to!"),
                 INST_translate("Error: ") + FILE_error_text(code),
                 INST_translate("Install Location: ") + INST_install_path,
                 INST_translate("Install Path:") + folder, t_info, "utils", 184);
}
