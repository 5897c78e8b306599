// The toolkit under a real window for widget tests: the GL test window with
// a fresh texture manager, the built-in images and interface colours loaded
// as start-up loads them, and a frame that runs as the program's does, with its window messages handed
// to the real window procedure instead of coming from the X server.
// Screen checks read the back buffer after a frame's widgets drew.
#pragma once

#include <functional>
#include <vector>

#include "platform/plat_input.h"
#include "tests/support/tex_fixture.h"

struct UiScreen {
    UiScreen();
    ~UiScreen();
    bool ok() const { return tex.ok(); }
    const std::string& why() const { return tex.why(); }
    TexTestWindow tex;
};

// One frame at the frame clock's time + 0.02 s: the per-frame input cleared,
// `msgs` through HL_window_proc, the frame clock, the toolkit's press
// handling (focus, menu replay), the widgets' frame start,
// `draw` (in place of the wizard), the overlay (tips, menus). The buffers
// are swapped by the next frame, so the back buffer shows this one.
void ui_frame(const std::vector<PLAT_message>& msgs, const std::function<void()>& draw);
// ui_frame with `draw` again and no input, `n` times (the clock moves on).
void ui_idle(int n, const std::function<void()>& draw);

// The rows (GL rows, from the window's bottom) of column `x` that `draw`
// paints over the window's background, in two frames of their own.
std::vector<int> ui_painted_rows(const std::function<void()>& draw, int x);

// Window messages at window pixels (x, y), y up from the window's bottom.
PLAT_message ui_move(int x, int y);
PLAT_message ui_press(int x, int y);
PLAT_message ui_release(int x, int y);
// A key pressed (`up` false) or let go: virtual key, the character it types
// with the modifiers held, modifiers (PLAT_mod_*).
PLAT_message ui_key(int vk, int character, int mods = 0, bool up = false);
// Key down then up.
std::vector<PLAT_message> ui_tap(int vk, int character, int mods = 0);
// Typing `text` (ASCII): a key down and up for each character.
std::vector<PLAT_message> ui_type(const std::string& text);
