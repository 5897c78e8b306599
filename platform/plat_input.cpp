// SDL events turned into the window procedure's messages.
#include "platform/plat_input.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <cstring>
#include <vector>

#include "platform/plat_utf8.h"
#include "platform/plat_video_local.h"

// Windows virtual-key numbers of the keys whose SDL keycode is no letter,
// digit or function key.
static const struct {
    SDL_Keycode sdl;
    int vk;
} plat_key_table[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09}, {SDLK_RETURN, 0x0D}, {SDLK_KP_ENTER, 0x0D},
    {SDLK_LSHIFT, 0x10}, {SDLK_RSHIFT, 0x10}, {SDLK_LCTRL, 0x11}, {SDLK_RCTRL, 0x11},
    {SDLK_LALT, 0x12}, {SDLK_RALT, 0x12}, {SDLK_PAUSE, 0x13}, {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, 0x1B}, {SDLK_SPACE, 0x20}, {SDLK_PAGEUP, 0x21}, {SDLK_PAGEDOWN, 0x22},
    {SDLK_END, 0x23}, {SDLK_HOME, 0x24}, {SDLK_LEFT, 0x25}, {SDLK_UP, 0x26},
    {SDLK_RIGHT, 0x27}, {SDLK_DOWN, 0x28}, {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E}, {SDLK_LGUI, 0x5B}, {SDLK_RGUI, 0x5C}, {SDLK_APPLICATION, 0x5D},
    {SDLK_KP_0, 0x60}, {SDLK_KP_1, 0x61}, {SDLK_KP_2, 0x62}, {SDLK_KP_3, 0x63},
    {SDLK_KP_4, 0x64}, {SDLK_KP_5, 0x65}, {SDLK_KP_6, 0x66}, {SDLK_KP_7, 0x67},
    {SDLK_KP_8, 0x68}, {SDLK_KP_9, 0x69}, {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B},
    {SDLK_KP_MINUS, 0x6D}, {SDLK_KP_PERIOD, 0x6E}, {SDLK_KP_DIVIDE, 0x6F},
    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
    {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB}, {SDLK_COMMA, 0xBC}, {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE}, {SDLK_SLASH, 0xBF}, {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD},
    {SDLK_QUOTE, 0xDE},
};

// The key's virtual-key number: letters and digits by their key, else by
// their place on the keyboard (a layout whose letter key types another
// character keeps the Windows number of that place); 0 for keys with none.
static int plat_virtual_key(SDL_Keycode key, SDL_Scancode scan)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return 0x70 + (key - SDLK_F1);
    if (key >= SDLK_F13 && key <= SDLK_F24)
        return 0x7C + (key - SDLK_F13);
    for (const auto& k : plat_key_table)
        if (k.sdl == key)
            return k.vk;
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z)
        return 'A' + (scan - SDL_SCANCODE_A);
    if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9)
        return '1' + (scan - SDL_SCANCODE_1);
    if (scan == SDL_SCANCODE_0)
        return '0';
    return 0;
}

// The character a US keyboard types for `c` with Shift held.
static int plat_us_shifted(int c)
{
    static const char plain[] = "1234567890-=[]\\;',./`";
    static const char shift[] = "!@#$%^&*()_+{}|:\"<>?~";
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    for (int i = 0; plain[i]; ++i)
        if (plain[i] == c)
            return shift[i];
    return c;
}

// The key's own characters: the layout's base character without modifiers,
// and with Shift (the typed character when Shift is held, else the US rule).
static void plat_key_characters(const SDL_Keysym& k, PLAT_message& m)
{
    const SDL_Keycode base = SDL_GetKeyFromScancode(k.scancode);
    if (base >= 0x20 && base < 0x10000 && !(base & SDLK_SCANCODE_MASK))
        m.unshifted = uint16_t(base);
    if ((m.mods & PLAT_mod_shift) && m.character)
        m.shifted = m.character;
    else if (m.unshifted)
        m.shifted = uint16_t(m.unshifted < 0x80 ? plat_us_shifted(m.unshifted) : m.unshifted);
}

static int plat_mods_of(Uint16 mod)
{
    return ((mod & KMOD_SHIFT) ? PLAT_mod_shift : 0) | ((mod & KMOD_ALT) ? PLAT_mod_alt : 0) |
           ((mod & KMOD_CTRL) ? PLAT_mod_ctrl : 0);
}

// The window's height in pixels, for y counted from the bottom.
static int plat_height_of(int window)
{
    int h = 0;
    if (window >= 0 && plat_video.window[window])
        SDL_GL_GetDrawableSize(plat_video.window[window], nullptr, &h);
    return h;
}

static void plat_mouse_place(PLAT_message& m, Uint32 window_id, int x, int y)
{
    m.window = plat_window_index_of(window_id);
    m.x = x;
    m.y = plat_height_of(m.window) - y;
}

// The fields every key message has: its window, key number, place and modifiers.
static PLAT_message plat_key_message(int kind, const SDL_KeyboardEvent& k)
{
    PLAT_message m;
    m.kind = kind;
    m.window = plat_window_index_of(k.windowID);
    m.key = plat_virtual_key(k.keysym.sym, k.keysym.scancode);
    m.scan = k.keysym.scancode & 0xFF;
    m.mods = plat_mods_of(k.keysym.mod);
    return m;
}

// A key going down: its character comes with the text event SDL queues
// right behind it (`next`, null when none waits), which goes with it so it
// is not typed twice. Returns the events used: 2 with the text event.
static int plat_key_down(const SDL_KeyboardEvent& k, const SDL_Event* next, PLAT_message_proc proc)
{
    PLAT_message m = plat_key_message(PLAT_msg_key_down, k);
    m.repeat = k.repeat != 0;
    uint16_t units[2] = {0, 0};
    int n = 0;
    const bool text = next != nullptr && next->type == SDL_TEXTINPUT;
    if (text) {
        const char* p = next->text.text;
        if (*p)
            n = PLAT_utf16_units(PLAT_utf8_next(p, p + std::strlen(p)), units);
    }
    m.character = units[0];
    plat_key_characters(k.keysym, m);
    proc(m);
    if (n == 2) {   // the second half of a pair comes as a key of its own
        m.key = 0;
        m.character = units[1];
        proc(m);
    }
    return text ? 2 : 1;
}

int PLAT_text_messages(int window, const char* text, PLAT_message_proc proc)
{
    int count = 0;
    const char* end = text + std::strlen(text);
    for (const char* p = text; p < end;) {
        uint16_t units[2] = {0, 0};
        const int n = PLAT_utf16_units(PLAT_utf8_next(p, end), units);
        for (int i = 0; i < n; ++i) {
            PLAT_message m;
            m.kind = PLAT_msg_key_down;
            m.window = window;
            m.character = units[i];
            proc(m);
            ++count;
        }
    }
    return count;
}

static int plat_window_event(const SDL_WindowEvent& w, PLAT_message_proc proc)
{
    PLAT_message m;
    m.window = plat_window_index_of(w.windowID);
    if (w.event == SDL_WINDOWEVENT_EXPOSED)
        m.kind = PLAT_msg_paint;
    else if (w.event == SDL_WINDOWEVENT_CLOSE)
        m.kind = PLAT_msg_close;
    else if (w.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        m.kind = PLAT_msg_size;
        PLAT_window_size(m.window, &m.x, &m.y);
    } else
        return 0;
    proc(m);
    return 1;
}

// The raw X events: a window of ours destroyed by another program.
static void plat_raw_event(const SDL_SysWMmsg& msg)
{
    if (msg.subsystem == SDL_SYSWM_X11 && msg.msg.x11.event.type == DestroyNotify)
        plat_window_gone(plat_window_of_x(msg.msg.x11.event.xdestroywindow.window));
}

// Hands `proc` the messages of the waiting event e[0] (`next`: the one
// behind it, null when none). Returns the events they used (a key's text
// event goes with it).
static int plat_dispatch(const SDL_Event& e, const SDL_Event* next, PLAT_message_proc proc)
{
    PLAT_message m;
    switch (e.type) {
    case SDL_WINDOWEVENT:
        plat_window_event(e.window, proc);
        break;
    case SDL_QUIT:
        m.kind = PLAT_msg_close;
        proc(m);
        break;
    case SDL_MOUSEMOTION:
        plat_mouse_place(m, e.motion.windowID, e.motion.x, e.motion.y);
        m.kind = PLAT_msg_set_cursor;
        proc(m);
        m.kind = PLAT_msg_mouse_move;
        proc(m);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT)
            break;
        plat_mouse_place(m, e.button.windowID, e.button.x, e.button.y);
        m.kind = e.type == SDL_MOUSEBUTTONDOWN ? PLAT_msg_button_down : PLAT_msg_button_up;
        m.button = e.button.button == SDL_BUTTON_RIGHT ? 1 : 0;
        proc(m);
        break;
    case SDL_MOUSEWHEEL:
        m.kind = PLAT_msg_wheel;
        m.window = plat_window_index_of(e.wheel.windowID);
        m.wheel = 120 * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
        proc(m);
        break;
    case SDL_KEYDOWN:
        return plat_key_down(e.key, next, proc);
    case SDL_KEYUP:
        m = plat_key_message(PLAT_msg_key_up, e.key);
        plat_key_characters(e.key.keysym, m);
        proc(m);
        break;
    case SDL_TEXTINPUT:
        PLAT_text_messages(plat_window_index_of(e.text.windowID), e.text.text, proc);
        break;
    default:
        break;
    }
    return 1;
}

static uint64_t plat_events_taken = 0;   // every event taken from the queue but input

// Input, and the raw X events that come with every event (what changes the
// window itself comes as an event of its own too).
static bool plat_input_event(uint32_t type)
{
    switch (type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_SYSWMEVENT: return true;
    default: return false;
    }
}

// The messages of the event being judged, made before it is taken.
static std::vector<PLAT_message> plat_made;

static void plat_collect(const PLAT_message& m)
{
    plat_made.push_back(m);
}

int PLAT_pump_messages(PLAT_message_proc proc, PLAT_message_admit admit)
{
    if (!plat_video_owned())
        return 0;
    int count = 0;
    SDL_Event e[2];
    // Each poll takes the system's events into the queue first; the event
    // at its head is judged before it is taken off.
    while (SDL_PollEvent(nullptr) == 1) {
        const int waiting = SDL_PeepEvents(e, 2, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (waiting < 1)
            break;
        plat_made.clear();
        const int used = plat_dispatch(e[0], waiting > 1 ? &e[1] : nullptr, plat_collect);
        const int n = int(plat_made.size());
        if (n > 0 && admit != nullptr && !admit(plat_made.data(), n))
            break;
        SDL_PeepEvents(e, used, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        plat_events_taken += !plat_input_event(e[0].type);
        if (e[0].type == SDL_SYSWMEVENT)
            plat_raw_event(*e[0].syswm.msg);
        for (const PLAT_message& m : plat_made)
            proc(m);
        count += n;
    }
    for (int gone; (gone = plat_take_gone_window()) >= 0; ++count) {
        ++plat_events_taken;
        PLAT_message m;
        m.kind = PLAT_msg_close;
        m.window = gone;
        proc(m);
    }
    return count;
}

uint64_t PLAT_event_count()
{
    return plat_events_taken;
}

bool PLAT_wait_for_input(int ms)
{
    if (!plat_video_owned())
        return false;
    return SDL_WaitEventTimeout(nullptr, ms) == 1;
}
