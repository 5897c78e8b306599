// Talking to the test's X server as another program or a window manager
// would: find the program's window by its title, send it the close request a
// window manager sends (WM_DELETE_WINDOW), minimise and restore it, pass
// another window over it, read its pixels (XGetImage) and its properties,
// save its pixels as a PNG file, put text on the clipboard. Uses $DISPLAY;
// each call opens its own connection.
#pragma once

#include <string>
#include <vector>

// The top-level window whose title is `title`, waiting at most `timeout_ms`
// for it to be mapped; 0 when none came.
unsigned long x_find_window(const std::string& title, int timeout_ms);

// Sends the WM_PROTOCOLS / WM_DELETE_WINDOW client message; false when the
// window is gone or the server cannot be reached.
bool x_send_close_request(unsigned long window);

// The window's pixel (x, y), counted from its top-left corner, as 0 to 255
// channels; false when it cannot be read.
bool x_window_pixel(unsigned long window, int x, int y, int& r, int& g, int& b);

// The rectangle of the window from (left, top), `width` x `height` pixels,
// as RGB rows, top row first; false when it is not inside the window or
// cannot be read.
bool x_window_rect(unsigned long window, int left, int top, int width, int height, std::vector<unsigned char>& rgb);

// Puts `text` on the clipboard through xclip, whose child stays its owner,
// and waits until that child holds the selection; false when it did not.
bool x_clipboard_put(const std::string& text);

// Another program's window passing over `window`: a plain window mapped
// over its area from (left, top), `width` x `height` pixels, and unmapped
// and destroyed once the server has drawn it, so that the area is exposed
// again. False when it could not be made or never showed.
bool x_pass_window_over(unsigned long window, int left, int top, int width, int height);

// What a window over `window`'s area from (left, top) leaves when it goes
// away on a desktop without a compositor: the area cleared (to magenta,
// which the program never draws) and the expose the server sends for it.
// False when the server cannot be reached.
bool x_clear_and_expose(unsigned long window, int left, int top, int width, int height);

// The window manager's ping (_NET_WM_PING) sent to `window`, and its answer
// awaited on the root for at most `timeout_ms`: the milliseconds the answer
// took, or -1 when none came.
int x_ping(unsigned long window, int timeout_ms);

// What a window manager does to minimise and restore a window: unmapped,
// and once the server has unmapped it, mapped again; true once it is
// viewable again.
bool x_unmap_and_map(unsigned long window);

// A rectangle on the screen, pixels from the root's top-left corner.
struct x_rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// "800x570 at 0,30"
std::string x_rect_text(const x_rect& r);
// True when `r` lies within `in`.
bool x_rect_inside(const x_rect& r, const x_rect& in);

// The window's client area on the screen, and its outer rectangle: the
// client area grown by the frame a window manager says it drew around it
// (_NET_FRAME_EXTENTS; none without one). False when it cannot be read.
bool x_window_on_screen(unsigned long window, x_rect& client, x_rect& outer);

// The rectangle of the window's top-level ancestor as the X server has it:
// the frame a window manager put around it (border included), or the
// window itself without one. False when it cannot be read.
bool x_frame_rect(unsigned long window, x_rect& frame);

// A desktop panel as another program keeps one: a dock window
// (_NET_WM_WINDOW_TYPE_DOCK) over `area`, which keeps its side of the screen
// from other windows (_NET_WM_STRUT_PARTIAL and _NET_WM_STRUT): a strip
// along the top edge keeps its rows, one along the left edge its columns.
// It lives, on a connection of its own, as long as the object.
class x_panel {
public:
    explicit x_panel(const x_rect& area);
    ~x_panel();
    x_panel(const x_panel&) = delete;
    x_panel& operator=(const x_panel&) = delete;
    bool ok() const { return window_ != 0; }

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

// The screen, and the part of it a window may take as the window manager
// says (_NET_WORKAREA of the first desktop; the whole screen without one).
bool x_screen_area(x_rect& screen, x_rect& work);

// Removes the root window's property `name` (_NET_WORKAREA: the screen
// says nothing of panels); false when the server cannot be reached.
bool x_delete_root_property(const std::string& name);

// The 32-bit values of the window's property `name` (window ids, numbers),
// whatever its type: WM_TRANSIENT_FOR names the window it is a dialog of,
// _NET_WM_PID its process; window 0 is the root. Empty when it has none.
std::vector<unsigned long> x_window_property(unsigned long window, const std::string& name);

// True when `upper`'s top-level window (the frame a window manager put
// around it, or itself) lies above `lower`'s in the root's stacking order.
bool x_stacked_above(unsigned long upper, unsigned long lower);

// Saves the window's contents as a PNG file; true on success.
bool x_save_window_png(unsigned long window, const std::string& path);
