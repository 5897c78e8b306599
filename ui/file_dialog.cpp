// File and folder choosers over zenity, the test answer and our own pop-up.
#include "ui/file_dialog.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/hl_log.h"
#include "files/file_ops.h"
#include "files/file_path.h"
#include "graphics/ogl_window.h"
#include "platform/plat_spawn.h"
#include "platform/plat_system.h"
#include "platform/plat_window.h"
#include "ui/popup_alert.h"

static struct {
    PLAT_child chooser;       // the desktop's folder chooser while it is open (pid >= 0)
    bool adopted = false;     // its window was made a dialog of the program's window
    uint64_t looked_us = 0;   // when its window was last looked for
} dlg;

// How often the polls look for the chooser's window until it was found.
constexpr uint64_t dlg_look_interval_us = 250000;

// zenity with `args`, as the modal child of the program's window when there
// is one, so that a click on the window never hides it behind the window.
// A zenity that ignores --attach for its file chooser leaves that to
// dlg_adopt_chooser.
static std::vector<std::string> dlg_zenity_argv(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"zenity", "--file-selection"};
    if (const unsigned long window = PLAT_window_system_id(OGL_window_set.swap_window)) {
        argv.push_back("--modal");
        argv.push_back("--attach=" + std::to_string(window));
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

static void dlg_log_start_failure(int err)
{
    HL_log << "DLG: could not start zenity (error " << err << ").\n";
}

// zenity's answer: true with what it printed, but for the one line feed
// that ends it, when it ended with status 0 (a name may hold line feeds).
static bool dlg_zenity_answer(const std::string& out, int status, std::string& answer)
{
    if (status != 0)
        return false;
    answer = out;
    if (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    return !answer.empty();
}

static bool dlg_zenity(const std::vector<std::string>& args, std::string& answer)
{
    std::string out;
    int status = -1;
    if (const int err = PLAT_run_and_read(dlg_zenity_argv(args), out, status)) {
        dlg_log_start_failure(err);
        return false;
    }
    return dlg_zenity_answer(out, status, answer);
}

static std::vector<std::string> dlg_folder_args(const std::string& title, const std::string& initial)
{
    std::vector<std::string> args = {"--directory", "--title=" + title};
    if (!initial.empty())
        args.push_back("--filename=" + initial);
    return args;
}

// The folder the user named, where one comes from.
static bool dlg_ask_folder(const std::string& title, const std::string& initial, std::string& answer)
{
    if (const char* scripted = std::getenv("VOLNAIR_CHOOSE_FOLDER")) {
        answer = scripted;
        return !answer.empty();
    }
    if (!PLAT_find_on_path("zenity").empty())
        return dlg_zenity(dlg_folder_args(title, initial), answer);
    return POPUP_ask_folder(title, initial, answer);
}

// `path` := the answer as a program folder path, when it names a folder.
static bool dlg_take_folder(std::string answer, std::string& path)
{
    FILE_native_to_path(answer);
    if (answer.back() != '/')
        answer += '/';
    if (!FILE_folder_exists(answer))
        return false;
    path = answer;
    return true;
}

static bool dlg_choose_folder(const std::string& title, const std::string& initial, std::string& path)
{
    std::string answer;
    return dlg_ask_folder(title, initial, answer) && dlg_take_folder(answer, path);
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

int DLG_folder_begin(const std::string& title, const std::string& initial, std::string& path)
{
    DLG_folder_close();
    if (std::getenv("VOLNAIR_CHOOSE_FOLDER") || PLAT_find_on_path("zenity").empty())
        return dlg_choose_folder(title, initial, path) ? DLG_folder_chosen : DLG_folder_cancelled;
    if (const int err = PLAT_child_start(dlg_zenity_argv(dlg_folder_args(title, initial)), dlg.chooser)) {
        dlg_log_start_failure(err);
        return DLG_folder_cancelled;
    }
    dlg.adopted = false;
    dlg.looked_us = 0;
    return DLG_folder_waiting;
}

// Makes the open chooser's window a dialog of the program's window once it
// shows, so that a window manager keeps it above the window; looks a few
// times a second until then.
static void dlg_adopt_chooser()
{
    const uint64_t now = PLAT_monotonic_microseconds();
    if (dlg.adopted || now - dlg.looked_us < dlg_look_interval_us)
        return;
    dlg.looked_us = now;
    dlg.adopted = PLAT_window_adopt_dialog(OGL_window_set.swap_window, dlg.chooser.pid);
}

int DLG_folder_poll(std::string& path)
{
    if (!DLG_folder_open())
        return DLG_folder_cancelled;
    if (!PLAT_child_poll(dlg.chooser)) {
        dlg_adopt_chooser();
        return DLG_folder_waiting;
    }
    std::string answer;
    return dlg_zenity_answer(dlg.chooser.out, dlg.chooser.status, answer) && dlg_take_folder(answer, path)
               ? DLG_folder_chosen
               : DLG_folder_cancelled;
}

bool DLG_folder_open()
{
    return dlg.chooser.pid >= 0;
}

void DLG_folder_close()
{
    if (!DLG_folder_open())
        return;
    PLAT_child_kill(dlg.chooser);
    HL_log << "DLG: the folder chooser was closed without an answer.\n";
}
