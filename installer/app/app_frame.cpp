// The program's frame.
#include "installer/app/app_frame.h"

#include "core/btn_input.h"
#include "core/hl_event.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_window.h"
#include "graphics/tex_obj.h"
#include "installer/wizard/wiz_frame.h"
#include "ui/butn_field.h"
#include "ui/key_map.h"
#include "ui/mbar.h"
#include "ui/qtim.h"
#include "ui/ui_frame.h"

// Runs one frame as a fixed sequence: input is gathered first, then the clock and bindings are
// updated, the wizard runs, and drawing and clean-up close it.
void INST_app_menu_command(int) {}

void APP_frame()
{
    FRAME_phase_mark("init", 0);
    BTN_clear_frame_input();
    UI_begin_frame();
    // The second argument is the room left in the key queue.
    HL_pump_messages(HL_window_proc, BTN_key_queue_size - BTN_key_queue_count());
    FRAME_phase_mark("event", 0);
    FRAME_update(FRAME_timing_for(OGL_screen.popup_type, OGL_set_window_count(-1)));
    KEY_update_bindings();
    UI_after_clock();
    BTN_begin_frame();
    if (!OGL_screen.popup_shown)
        INST_wizard_frame();
    const int command = MBAR_take_command();
    // A negative command means none was chosen.
    if (command >= 0)
        INST_app_menu_command(command);
    HL_frame_overlay();
    QTIM_end_frame();
    FRAME_phase_mark("sbuff", 0);
    // Comes after the frame's drawing is finished.
    TEX_delete_queued();
    FRAME_phase_mark("oglwork", 0);
    FRAME_phase_mark("finish", 1);
}
