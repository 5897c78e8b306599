// The main loop's frame as the lower layers see it, and the message pump.
#include "core/hl_event.h"

#include <cstdint>

#include "core/hl_utils.h"
#include "platform/plat_input.h"

static struct {
    void (*frame)() = nullptr;   // the program's frame (HL_set_frame)
    uint64_t last_pump = 0;      // microseconds at the previous pump
} hl_event;

void HL_set_frame(void (*frame)())
{
    hl_event.frame = frame;
}

void HL_run_frame()
{
    if (hl_event.frame)
        hl_event.frame();
}

// What is left of the 16 ms since the previous pump.
static int hl_wait_ms()
{
    const uint64_t since = HL_microseconds() - hl_event.last_pump;
    return since >= 16000 ? 0 : int((16000 - since + 999) / 1000);
}

void HL_pump_messages(void (*proc)(const PLAT_message& msg))
{
    if (PLAT_pump_messages(proc) == 0) {
        PLAT_wait_for_input(hl_wait_ms());
        PLAT_pump_messages(proc);
    }
    hl_event.last_pump = HL_microseconds();
}
