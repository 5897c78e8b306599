// The Finish screen and the launch.
#include "installer/run/run_finish_screen.h"

#include <cerrno>

#include "files/lang.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/target_os.h"
#include "installer/transfers/xfer_expand.h"

// Stand-in until the program launcher exists: starts nothing and answers
// that starting programs is not available.
static int run_launch_not_available(const std::string&)
{
    return ENOSYS;
}

int (*INST_finish_launch)(const std::string& program) = run_launch_not_available;

int INST_screen_finish(int, INST_screen_record* r)
{
    r->back = nullptr;
    r->next = INST_screen_quit;
    LANG_translate(r->title, "Finshed Web Demo Install");
    if (INST_install_problem) {
        LANG_translate(r->body, "There were problem installing the Volnair 9 web demo - it may not be usable.");
        return 0;
    }
    std::string t;
    LANG_subst_1(r->body, LANG_translate(t, "I have finished installing the Volnair 9 web demo at: %1:file path%."),
                 INST_install_path);
    r->option_labels.push_back(LANG_translate(t, "Fly Volnair 9 Now"));
    r->option_targets.push_back(INST_screen_fly_now);
    return 0;
}

int INST_screen_fly_now(int, INST_screen_record*)
{
    INST_finish_launch(INST_os_program_path(INST_target_os, INST_install_path));   // a refusal is tried again next frame
    return 0;
}
