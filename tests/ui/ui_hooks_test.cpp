// The toolkit's start-up steps and frame entries: the language check with
// its chooser, the missing-texture notices.
#include "ui/ui_hooks.h"

#include <gtest/gtest.h>

#include "core/hl_init.h"
#include "files/lang.h"
#include "graphics/tman.h"
#include "graphics/ogl_screen.h"
#include "tests/support/core_runtime.h"

namespace {

TEST(UiHooks, LanguageCheckFallsBackToEnglishWithTheChooser)
{
    core_log_capture log;
    HL_gui_ready = 0;   // the chooser shows as the message box here
    const struct {
        int start, after;
    } cases[] = {{LANG_german, LANG_german}, {LANG_spanish, LANG_spanish}, {LANG_none, LANG_english},
                 {17, LANG_english}};
    // The two known languages stay as they are, while LANG_none and the unlisted 17 both end as
    // LANG_english.
    for (const auto& c : cases) {
        LANG_current = c.start;
        UI_language_check();
        EXPECT_EQ(LANG_current, c.after) << c.start;
    }
    // LANG_current is a global that outlives the test, so it is put back whatever row ran last.
    LANG_current = LANG_english;
}

TEST(UiHooks, EachMissingTextureNoticeShowsOnce)
{
    core_log_capture log;
    HL_gui_ready = 0;
    OGL_screen.popup_type = 0;
    // Notices raised earlier in the process would otherwise show in the first call, which must log
    // nothing.
    TMAN_reset();
    UI_texture_notices();
    EXPECT_EQ(core_count(log.text(), "hl_event line"), 0);

    // Raised in the reverse of the order expected in the log, so the position check below can't
    // pass merely by following the raises.
    TMAN_missing_other_raise();
    TMAN_missing_scenery_raise();
    UI_texture_notices();
    // The second call must add nothing: the counts of 1 below cover both calls.
    UI_texture_notices();
    const std::string text = log.text();
    EXPECT_EQ(core_count(text, "Some textures could not be loaded.\n"), 1);
    EXPECT_EQ(core_count(text, "(hl_event line 103)"), 1);
    EXPECT_EQ(core_count(text, "(hl_event line 101)"), 1);
    EXPECT_EQ(core_count(text, "(hl_event line 102)"), 0);
    EXPECT_LT(text.find("line 101"), text.find("line 103"));   // scenery, aircraft, other
    EXPECT_NE(text.find("This may be an installation problem.  Run the installer/updater again"),
              std::string::npos);

    // Raised once only: the pop-up holds the notice back without losing it, and the call after
    // popup_type returns to 0 logs it.
    TMAN_missing_aircraft_raise();
    OGL_screen.popup_type = 2;   // not while a pop-up is up
    UI_texture_notices();
    EXPECT_EQ(core_count(log.text(), "(hl_event line 102)"), 0);
    OGL_screen.popup_type = 0;
    UI_texture_notices();
    EXPECT_EQ(core_count(log.text(), "(hl_event line 102)"), 1);
    TMAN_reset();
}

}   // namespace
