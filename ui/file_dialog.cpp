// File and folder choosers over zenity, the test answer and our own pop-up.
#include "ui/file_dialog.h"

#include <cstdlib>
#include <vector>

#include "core/hl_log.h"
#include "files/file_ops.h"
#include "files/file_path.h"
#include "platform/plat_spawn.h"
#include "ui/popup_alert.h"

// zenity's answer: true with its first line when it ended with status 0.
static bool dlg_zenity(const std::vector<std::string>& args, std::string& answer)
{
    std::vector<std::string> argv = {"zenity", "--file-selection"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    int status = -1;
    const int err = PLAT_run_and_read(argv, out, status);
    if (err != 0) {
        HL_log << "DLG: could not start zenity (error " << err << ").\n";
        return false;
    }
    if (status != 0)
        return false;
    const size_t nl = out.find('\n');
    answer = out.substr(0, nl);
    return !answer.empty();
}

// The folder the user named, where one comes from.
static bool dlg_ask_folder(const std::string& title, const std::string& initial, std::string& answer)
{
    if (const char* scripted = std::getenv("VOLNAIR_CHOOSE_FOLDER")) {
        answer = scripted;
        return !answer.empty();
    }
    if (!PLAT_find_on_path("zenity").empty()) {
        std::vector<std::string> args = {"--directory", "--title=" + title};
        if (!initial.empty())
            args.push_back("--filename=" + initial);
        return dlg_zenity(args, answer);
    }
    return POPUP_ask_folder(title, initial, answer);
}

static bool dlg_choose_folder(const std::string& title, const std::string& initial, std::string& path)
{
    std::string answer;
    if (!dlg_ask_folder(title, initial, answer))
        return false;
    FILE_native_to_path(answer);
    if (answer.back() != '/')
        answer += '/';
    if (!FILE_folder_exists(answer))
        return false;
    path = answer;
    return true;
}

bool DLG_choose_file(int kind, const std::string& title, const std::string& initial, std::string& path)
{
    if (kind == DLG_choose_folder)
        return dlg_choose_folder(title, initial, path);
    if (kind != DLG_open_file && kind != DLG_save_file)
        return false;
    std::vector<std::string> args = {"--title=" + title};
    if (kind == DLG_save_file) {
        args.push_back("--save");
        if (!initial.empty() || !path.empty())
            args.push_back("--filename=" + initial + path);
    } else {
        if (!initial.empty())
            args.push_back("--filename=" + initial);
        path.clear();
    }
    std::string answer;
    if (PLAT_find_on_path("zenity").empty() || !dlg_zenity(args, answer))
        return false;
    FILE_native_to_path(answer);
    path = answer;
    return true;
}
