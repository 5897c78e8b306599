// The Finish screen and the launch.
#include "installer/run/run_finish_screen.h"

#include "files/lang.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/target_os.h"
#include "installer/run/launch.h"
#include "installer/transfers/xfer_expand.h"

// The launch starts INST_launch_path, which is `program`: the one program the
// target system names in the install folder.
static int run_launch(const std::string&)
{
    return INST_launch();
}

int (*INST_finish_launch)(const std::string& program) = run_launch;

// The title's translation tables know it by this misspelt key; where no
// table holds it (English, Italian, Spanish) the user reads it spelt right.
static const char run_finish_title_key[] = "Finshed Web Demo Install";
static const char run_finish_title_english[] = "Finished Web Demo Install";

int INST_screen_finish(int, INST_screen_record* r)
{
    r->back = nullptr;
    r->next = INST_screen_quit;
    if (LANG_translate(r->title, run_finish_title_key) == run_finish_title_key)
        r->title = run_finish_title_english;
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
