/*
 * Turns the signatures stored by the scan into a plan: the newest version of each wanted entry
 * gets the download mark, the delete mark or neither. A local copy that equals some listed version
 * is handled without a question; one that equals none is settled by an earlier folder answer or by
 * the hook. The scan has to run first, because an empty sig_have counts as a present copy and,
 * matching no MD5, would raise the question.
 */
#include "installer/planning/plan_decide.h"

#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/file_path.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_select.h"

#include <algorithm>
#include <vector>

// Module state: the question's hook, empty until the user interface sets it.
INST_ask_modified_fn INST_ask_modified_file_hook = nullptr;

int INST_ask_modified_file(const std::string& local_path, int gone)
{
    if (!INST_ask_modified_file_hook)
        return INST_ASK_CANCEL;
    return INST_ask_modified_file_hook(local_path, gone);
}

static bool decide_listed(const std::vector<std::string>& list, const std::string& folder)
{
    return std::find(list.begin(), list.end(), folder) != list.end();
}

static bool decide_matches_any_version(const INST_file_entry& entry, const std::string& sig)
{
    for (const INST_file_version& v : entry)
        if (INST_sig_same(v.sig_want, sig))
            return true;
    return false;
}

// The folder answers of one decision run.
struct decide_lists {
    std::vector<std::string> proceed;   // folders answered "proceed with all"
    std::vector<std::string> keep;      // folders answered "leave all alone"
};

// A copy the user changed: a folder answer settles it, else the question.
// 1 proceed, 0 leave it, -1 the user cancelled the installation.
static int decide_changed(const std::string& local, const INST_file_version& v, bool gone, decide_lists& lists)
{
    const std::string folder = HL_path_folder(local);
    // Whole folder strings are compared, so an answer for one folder does not extend to its
    // subfolders.
    if (decide_listed(lists.proceed, folder))
        return 1;
    if (decide_listed(lists.keep, folder))
        return 0;
    HL_log << "File: " << local << "  sig_want=" << HL_outside(v.sig_want) << "  sig_have=" << v.sig_have
           << "\n";
    switch (INST_ask_modified_file(local, gone ? 1 : 0)) {
    case INST_ASK_PROCEED: return 1;
    case INST_ASK_PROCEED_FOLDER: lists.proceed.push_back(folder); return 1;
    case INST_ASK_KEEP_FOLDER: lists.keep.push_back(folder); return 0;
    case INST_ASK_KEEP: return 0;
    default: return -1;   // cancel, or a question closed without an answer
    }
}

int INST_plan_decide()
{
    decide_lists lists;
    for (size_t e = 0; e < INST_file_table.size(); ++e) {
        INST_file_entry& entry = INST_file_table[e];
        INST_file_version& v = entry.back();
        // Clearing comes before every skip, so an entry passed over below, or the one at which the
        // user cancels, carries no mark from an earlier run.
        v.to_download = 0;
        v.to_delete = 0;
        if (!INST_plan_is_wanted(unsigned(e), unsigned(entry.size() - 1)))
            continue;
        std::string rel = v.path;
        INST_path_strip_first_folder(rel);
        if (!FILE_path_stays_inside(rel)) {
            HL_log << "PLAN: skipping a path outside the install folder: " << HL_outside(v.path) << "\n";
            continue;
        }
        const std::string local = INST_install_path + rel;

        bool gone = v.sig_want == INST_SIG_GONE;
        const bool present = v.sig_have != INST_SIG_NONE;
        bool current = present && INST_sig_same(v.sig_have, v.sig_want);
        // An unselected tile is treated like a removed file: a present copy heads for deletion
        // even when its MD5 equals sig_want, and an absent one gets no mark.
        if (v.is_tile && !INST_plan_tile_selected(v.lon_cell, v.lat_cell)) {
            gone = true;
            current = false;
        }
        bool proceed = present ? !current : !gone;
        // With versions A then B listed, a copy of A is replaced by B silently, while a copy with
        // signature C has to be asked about.
        if (present && !current && !decide_matches_any_version(entry, v.sig_have)) {
            const int answer = decide_changed(local, v, gone, lists);
            if (answer < 0)
                return 0;
            proceed = answer == 1;
        }
        v.to_download = (proceed && !gone) ? 1 : 0;
        v.to_delete = (proceed && gone) ? 1 : 0;
    }
    return 1;
}
