// The main loop's frame as the lower layers see it, and the message pump.
#include "core/hl_event.h"

#include <cstdint>

#include "core/hl_utils.h"
#include "platform/plat_input.h"

static struct {
    void (*frame)() = nullptr;   // the program's frame (HL_set_frame)
    uint64_t last_pump = 0;      // microseconds at the previous pump
    int last_wait_ms = -1;       // what the last pump asked of its wait; -1 none
    HL_input_taken taken;        // what the pump took so far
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

void HL_input_new_frame(HL_input_taken& taken, int key_room)
{
    const bool held = taken.held;
    taken = HL_input_taken();
    taken.held = held;
    taken.key_room = key_room;
}

static bool hl_is_key(const PLAT_message& m)
{
    return m.kind == PLAT_msg_key_down || m.kind == PLAT_msg_key_up;
}

// The virtual-key numbers of key messages that move the focus, close a
// pop-up or move the wizard on.
enum { hl_vk_tab = 0x09, hl_vk_return = 0x0D, hl_vk_escape = 0x1B };

static bool hl_is_command_key(const PLAT_message& m)
{
    return m.kind == PLAT_msg_key_down && (m.key == hl_vk_tab || m.key == hl_vk_return || m.key == hl_vk_escape);
}

// The rule for one message, judged after those before it in the frame.
static bool hl_message_waits(const HL_input_taken& taken, const PLAT_message& m)
{
    if (taken.ended)
        return true;
    switch (m.kind) {
    case PLAT_msg_button_down: return taken.keys;
    case PLAT_msg_button_up: return taken.keys || taken.held_moves;
    case PLAT_msg_key_down:
    case PLAT_msg_key_up: return taken.key_room <= 0 || (taken.keys && hl_is_command_key(m));
    default: return false;
    }
}

static void hl_count(HL_input_taken& taken, const PLAT_message& m)
{
    if (m.kind == PLAT_msg_button_down || m.kind == PLAT_msg_button_up) {
        taken.held = m.kind == PLAT_msg_button_down;
        taken.ended = true;
    }
    if (m.kind == PLAT_msg_mouse_move && taken.held)
        taken.held_moves = true;
    if (hl_is_key(m)) {
        --taken.key_room;
        taken.ended = taken.ended || hl_is_command_key(m);
        taken.keys = true;
    }
}

bool HL_input_takes(HL_input_taken& taken, const PLAT_message* msgs, int n)
{
    HL_input_taken after = taken;
    for (int i = 0; i < n; ++i) {
        if (hl_message_waits(after, msgs[i]))
            return false;
        hl_count(after, msgs[i]);
    }
    taken = after;
    return true;
}

static bool hl_admit(const PLAT_message* msgs, int n)
{
    return HL_input_takes(hl_event.taken, msgs, n);
}

void HL_pump_messages(void (*proc)(const PLAT_message& msg), int key_room)
{
    HL_input_new_frame(hl_event.taken, key_room);
    hl_event.last_wait_ms = -1;
    if (PLAT_pump_messages(proc, hl_admit) == 0 && !PLAT_wait_for_input(0)) {
        hl_event.last_wait_ms = HL_input_wait_ms(HL_microseconds() - hl_event.last_pump);
        PLAT_wait_for_input(hl_event.last_wait_ms);
        PLAT_pump_messages(proc, hl_admit);
    }
    hl_event.last_pump = HL_microseconds();
}

int HL_last_input_wait_ms()
{
    return hl_event.last_wait_ms;
}
