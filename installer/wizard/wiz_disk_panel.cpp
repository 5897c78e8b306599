// The disk-space panel.
#include "installer/wizard/wiz_disk_panel.h"

#include "files/file_ops.h"
#include "files/lang.h"
#include "graphics/color_table.h"
#include "graphics/ogl_font.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_totals.h"
#include "installer/wizard/wiz_format.h"

INST_disk_query_fn INST_disk_query_hook = FILE_disk_space;

// Colour id of the panel's text.
enum { wiz_panel_colour = COLOR_field_text };

// A size in kilobytes as the wizard writes it; stands in for the wizard's
// size text (INST_fmt_size_kb) until that module is in the program.
// Kilobytes of 1000 bytes, the remainder dropped before the float is made.
static float wiz_kb(uint64_t bytes)
{
    return float(bytes / 1000);
}

bool INST_disk_panel_text(const std::string& enough, const std::string& too_little, std::string& text)
{
    text.clear();
    uint64_t total_bytes = 0, free_bytes = 0;
    if (INST_disk_query_hook(INST_install_path, &total_bytes, &free_bytes) != 0)
        return true;
    const float total = wiz_kb(total_bytes), free = wiz_kb(free_bytes), needed = INST_totals.kb_to_install;
    const bool fits = needed < free;
    std::string templ;
    LANG_translate(templ, "Disk size: %1:total disk space%\nFree disk space: %2:free disk space%\nDisk space "
                          "needed to install: %3:required disk space%\n\n%4:status message%");
    LANG_subst_4(text, templ, INST_fmt_size_kb(total), INST_fmt_size_kb(free), INST_fmt_size_kb(needed),
                 fits ? enough : too_little);
    return fits;
}

bool INST_screen_disk_panel(const std::string& enough, const std::string& too_little)
{
    std::string text;
    const bool fits = INST_disk_panel_text(enough, too_little, text);
    if (!text.empty())
        FONT_draw_string(wiz_panel_colour, 220, 130, text, 560, FONT_style_regular, FONT_align_left);
    return fits;
}
