// The cancel confirmation.
#include "installer/wizard/wiz_cancel.h"

#include <string>

#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/file_ops.h"
#include "files/file_path.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_folders.h"
#include "installer/planning/plan_select.h"
#include "platform/plat_system.h"
#include "ui/popup_choice.h"

// `path` with runs of "/" folded into one and one "/" at the end, so that
// two spellings of a folder compare equal.
static std::string cancel_folder_form(const std::string& path)
{
    std::string out;
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/')
            out += c;
    if (out.empty() || out.back() != '/')
        out += '/';
    return out;
}

// True for a folder no cancel may delete: one that is not a plain absolute
// path (".", ".." or empty components could name a folder above it), "/",
// the home folder, the desktop, and the folder the install folder was put in.
static bool cancel_is_protected(const std::string& folder)
{
    if (folder.size() < 3 || folder[0] != '/' || folder.back() != '/')
        return true;
    if (!FILE_path_stays_inside(folder.substr(1, folder.size() - 2)))
        return true;
    std::string home, desktop;
    if (PLAT_home_folder(home) && cancel_folder_form(home) == folder)
        return true;
    if (!FILE_os_dir(os_dir_desktop, desktop)->empty() && cancel_folder_form(desktop) == folder)
        return true;
    return cancel_folder_form(HL_path_folder(INST_install_path)) == folder;
}

// Deletes the partial installation when this run made its folder; a refusal
// is logged, a failed deletion is left as far as it got.
static void cancel_delete_install()
{
    const std::string& made = INST_install_folder_made;
    if (made.empty() || made != INST_install_path || cancel_is_protected(made)) {
        HL_log << "CANCEL: not deleting " << INST_install_path
               << ": this run did not make that folder, or it must never be deleted\n";
        return;
    }
    FILE_delete_tree(made);
    INST_install_folder_made.clear();
}

bool INST_confirm_cancel()
{
    const int answer = POPUP_ask_two_choices(
        INST_translate("Are you sure you want to cancel the installation? This will delete the "
                       "partially installed copy of the Volnair 9 demo."),
        INST_translate("Cancel"), INST_translate("the demo installation and delete partial installation."),
        INST_translate("Continue"), INST_translate("the demo installation process."));
    if (answer != POPUP_answer_first)
        return false;
    cancel_delete_install();
    return true;
}
