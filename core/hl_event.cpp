// The main loop's frame as the lower layers see it, and the message pump.
#include "core/hl_event.h"

#include <cstdint>

#include "core/hl_utils.h"
#include "platform/plat_input.h"

static struct {
    void (*frame)() = nullptr;   // the program's frame (HL_set_frame)
    uint64_t last_pump = 0;      // microseconds at the previous pump
    int last_wait_ms = -1;       // what the last pump asked of its wait; -1 none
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

int HL_input_wait_ms(uint64_t since_us)
{
    return since_us >= 16000 ? 0 : int((16000 - since_us + 999) / 1000);
}

void HL_pump_messages(void (*proc)(const PLAT_message& msg))
{
    hl_event.last_wait_ms = -1;
    if (PLAT_pump_messages(proc) == 0) {
        hl_event.last_wait_ms = HL_input_wait_ms(HL_microseconds() - hl_event.last_pump);
        PLAT_wait_for_input(hl_event.last_wait_ms);
        PLAT_pump_messages(proc);
    }
    hl_event.last_pump = HL_microseconds();
}

int HL_last_input_wait_ms()
{
    return hl_event.last_wait_ms;
}
