// The toolkit under a real window for widget tests.
#include "tests/support/ui_screen.h"

#include <cctype>

#include "core/btn_input.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_view.h"
#include "graphics/tex_startup.h"
#include "ui/butn_field.h"
#include "ui/mbar.h"
#include "ui/popup.h"
#include "ui/ui_frame.h"

namespace {
// Shared by all frames of a test program. ui_frame adds 0.02 to it, and a UiScreen whose window
// opened sets it back to 100, so a test's times do not depend on the tests before it.
float g_now = 100.0f;   // frame-clock seconds of the last frame
}   // namespace

UiScreen::UiScreen()
{
    if (!tex.ok())
        return;
    // As start-up does: the built-in images, texture 359 with the interface
    // colours, the wizard image.
    TEX_startup_images();
    TEX_startup_close();
    TEX_load_elements_image();
    MBAR_reset(1);
    BTN_input = BTN_input_rec();
    g_now = 100.0f;
    FRAME_update_at(g_now);
    POPUP_set_type(0);
    BTN_drop_focus();
}

UiScreen::~UiScreen()
{
    MBAR_reset(1);
    BTN_begin_frame();
    BTN_drop_focus();
    BTN_drop_keys();
}

void ui_frame(const std::vector<PLAT_message>& msgs, const std::function<void()>& draw)
{
    OGL_swap_buffers();   // the last frame's picture out of the back buffer
    BTN_clear_frame_input();
    for (const PLAT_message& m : msgs)
        HL_window_proc(m);
    // The clock moves once the messages are in and before draw runs, so the widgets meet this
    // frame's input together with this frame's time.
    g_now += 0.02f;
    FRAME_update_at(g_now, FRAME_timing_for(OGL_screen.popup_type, 1));
    UI_after_clock();
    BTN_begin_frame();
    draw();   // the wizard's place, or a modal pop-up's content
    HL_frame_overlay();
}

void ui_idle(int n, const std::function<void()>& draw)
{
    for (int i = 0; i < n; ++i)
        ui_frame({}, draw);
}

std::vector<int> ui_painted_rows(const std::function<void()>& draw, int x)
{
    // The first frame holds the background alone and gives the reference column. It has to be read
    // before the second ui_frame, which starts by swapping the buffers.
    ui_frame({}, [] { OGL_fill_window(); });
    std::vector<GlPixel> back;
    for (int y = 0; y < 600; ++y)
        back.push_back(gl_read_pixel(x, y));
    ui_frame({}, [&] {
        OGL_fill_window();
        draw();
    });
    std::vector<int> rows;
    for (int y = 0; y < 600; ++y) {
        // A row counts as painted only when its colour differs from the reference, so what draw
        // paints in exactly the background's colour is not reported.
        const GlPixel p = gl_read_pixel(x, y), b = back[size_t(y)];
        if (p.r != b.r || p.g != b.g || p.b != b.b)
            rows.push_back(y);
    }
    return rows;
}

static PLAT_message ui_mouse(int kind, int x, int y)
{
    PLAT_message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    return m;
}

PLAT_message ui_move(int x, int y)
{
    return ui_mouse(PLAT_msg_mouse_move, x, y);
}

PLAT_message ui_press(int x, int y)
{
    return ui_mouse(PLAT_msg_button_down, x, y);
}

PLAT_message ui_release(int x, int y)
{
    return ui_mouse(PLAT_msg_button_up, x, y);
}

PLAT_message ui_key(int vk, int character, int mods, bool up)
{
    PLAT_message m;
    m.kind = up ? PLAT_msg_key_up : PLAT_msg_key_down;
    m.key = vk;
    m.mods = mods;
    m.scan = vk & 0xFF;
    if (!up)
        m.character = static_cast<uint16_t>(character);
    // The character the key gives without modifiers: 'A' (65) becomes 'a' (97), digits and space
    // stand for themselves, and a key such as 0xBE gives 0.
    const int plain = vk >= 'A' && vk <= 'Z' ? vk - 'A' + 'a' : (vk >= '0' && vk <= '9') || vk == ' ' ? vk : 0;
    m.unshifted = static_cast<uint16_t>(plain);
    // Only letters get a shifted character: 97 goes back to 65, while digits, space and other keys
    // leave 0.
    m.shifted = static_cast<uint16_t>(plain >= 'a' && plain <= 'z' ? plain - 'a' + 'A' : 0);
    return m;
}

std::vector<PLAT_message> ui_tap(int vk, int character, int mods)
{
    return {ui_key(vk, character, mods), ui_key(vk, character, mods, true)};
}

std::vector<PLAT_message> ui_type(const std::string& text)
{
    std::vector<PLAT_message> out;
    for (char c : text) {
        // The casts matter: the cctype functions are undefined for a negative char.
        const int upper = std::toupper(static_cast<unsigned char>(c));
        // Every character but letters, digits and space shares key 0xBE, so '-' and '.' differ
        // only in the character they carry. 'a' and 'A' both press key 'A', the second with shift.
        const int vk = std::isalnum(static_cast<unsigned char>(c)) || c == ' ' ? upper : 0xBE;
        const int mods = std::isupper(static_cast<unsigned char>(c)) ? PLAT_mod_shift : 0;
        for (const PLAT_message& m : ui_tap(vk, c, mods))
            out.push_back(m);
    }
    return out;
}
