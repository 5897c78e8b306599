// Xlib calls of the tests' X helpers.
#include "tests/support/x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/mirror.h"
#include "tests/support/png_file.h"

namespace {
// One connection for the life of a call.
struct x_display {
    // Null when no server answers, so each function tests `d` before it uses the connection; Xlib
    // would dereference the null.
    Display* d = XOpenDisplay(nullptr);
    // Closing also makes the server destroy the windows created on this connection, so a window
    // that must outlive one call cannot be made through this type.
    ~x_display()
    {
        if (d)
            XCloseDisplay(d);
    }
};
}  // namespace

// Errors (a window that went away) must not end the test process.
static int x_ignore_error(Display*, XErrorEvent*)
{
    // Xlib ignores the value. Its default handler would print the error and exit; with this one
    // the failing call just reports failure to its caller. The handler holds for the whole
    // process, and covers protocol errors only: a lost connection still ends the process.
    return 0;
}

// Depth-first search from `w` down for a viewable window with exactly this title. It descends
// because a window manager may have put the program's window inside a frame, so it need not be a
// child of the root.
static unsigned long x_find_in(Display* d, Window w, const std::string& title, int depth)
{
    char* name = nullptr;
    // XFetchName allocates the name, so the comparison is made before XFree and only its result is
    // kept.
    if (XFetchName(d, w, &name) && name) {
        const bool match = title == name;
        XFree(name);
        XWindowAttributes a;
        // A match that is not viewable yet does not end the search: its children and siblings are
        // still looked at.
        if (match && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
            return w;
    }
    // The root is depth 0. Windows at depth 3 still have their own title compared above, but their
    // children are not visited.
    if (depth > 2)
        return 0;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    unsigned long found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        // Children come bottom-most first, so of two windows with the same title under one parent
        // the lower in the stacking order is found.
        for (unsigned i = 0; i < n && !found; ++i)
            found = x_find_in(d, children[i], title, depth + 1);
        if (children)
            XFree(children);
    }
    return found;
}

// Repeats the search about every 20 ms. The test stands at the end of the loop, so even a timeout
// of 0 makes one attempt.
unsigned long x_find_window(const std::string& title, int timeout_ms)
{
    XSetErrorHandler(x_ignore_error);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        // A new connection for each round: a server that does not accept connections yet is simply
        // tried again.
        x_display x;
        if (x.d)
            if (unsigned long w = x_find_in(x.d, DefaultRootWindow(x.d), title, 0))
                return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return 0;
}

bool x_send_close_request(unsigned long window)
{
    XSetErrorHandler(x_ignore_error);
    x_display x;
    if (!x.d)
        return false;
    XEvent e;
    // Clears the fields that are not set below, so no stack bytes go out in the event.
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(x.d, "WM_PROTOCOLS", False);
    // Format 32 selects the `data.l` member: the protocol's atom first, then a timestamp.
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x.d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    const Status ok = XSendEvent(x.d, window, False, NoEventMask, &e);
    // Waits until the server has handled the event, so that an error it causes reaches the handler
    // while the connection is still open.
    XSync(x.d, False);
    return ok != 0;
}

// A rectangle of the window as RGB rows, top row first; the whole window
// when `w` is 0. False when the rectangle is not inside the window.
static bool x_read_window(unsigned long window, std::vector<unsigned char>& rgb, int left, int top, int& w,
                          int& h)
{
    XSetErrorHandler(x_ignore_error);
    x_display x;
    XWindowAttributes a;
    if (!x.d || !XGetWindowAttributes(x.d, window, &a))
        return false;
    // `w` and `h` are read and written: the caller learns the size from them when it asked for the
    // whole window, for which it passes `left` and `top` as 0.
    if (w == 0) {
        w = a.width;
        h = a.height;
    }
    // XGetImage fails with an error for a rectangle that leaves the window, so it is refused
    // first: left 790 and width 20 in an 800 pixel window end at 810.
    if (left < 0 || top < 0 || w <= 0 || h <= 0 || left + w > a.width || top + h > a.height)
        return false;
    // Null also when the window is not viewable: the server refuses with an error, which the
    // handler swallows.
    XImage* img = XGetImage(x.d, window, left, top, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img)
        return false;
    rgb.resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int xx = 0; xx < w; ++xx) {
            const unsigned long p = XGetPixel(img, xx, y);
            unsigned char* o = &rgb[(size_t(y) * size_t(w) + size_t(xx)) * 3];
            // The mask picks the channel and its trailing zero bits say how far to shift: with
            // red_mask 0xff0000 the shift is 16, and pixel 0x12ab34 gives red 0x12. The masks must
            // not be 0, for which __builtin_ctzl is undefined, and a channel narrower than 8 bits
            // is not widened.
            o[0] = static_cast<unsigned char>((p & img->red_mask) >> __builtin_ctzl(img->red_mask));
            o[1] = static_cast<unsigned char>((p & img->green_mask) >> __builtin_ctzl(img->green_mask));
            o[2] = static_cast<unsigned char>((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask));
        }
    // Frees the pixel data along with the image, so `img` must not be read after it.
    XDestroyImage(img);
    return true;
}

// Reads a 1 x 1 rectangle; `r`, `g` and `b` keep their old values when that fails.
bool x_window_pixel(unsigned long window, int x, int y, int& r, int& g, int& b)
{
    std::vector<unsigned char> rgb;
    int w = 1, h = 1;
    if (!x_read_window(window, rgb, x, y, w, h))
        return false;
    r = rgb[0];
    g = rgb[1];
    b = rgb[2];
    return true;
}

bool x_window_rect(unsigned long window, int left, int top, int width, int height, std::vector<unsigned char>& rgb)
{
    // Width 0 would mean the whole window to x_read_window, so it is refused here; a height of 0
    // is refused there.
    return width > 0 && x_read_window(window, rgb, left, top, width, height);
}

// Polls every 10 ms, 5 s at most, until `done` holds.
template <typename Done>
static bool x_poll(Done done)
{
    // The condition is tested before the first sleep, so one that already holds costs no wait.
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool x_pass_window_over(unsigned long window, int left, int top, int width, int height)
{
    XSetErrorHandler(x_ignore_error);
    x_display x;
    Window child = 0;
    int rx = 0, ry = 0;
    // The covering window is a child of the root, so the corner is turned into root coordinates:
    // (10, 5) in a window whose corner is at (0, 30) becomes (10, 35).
    if (!x.d || !XTranslateCoordinates(x.d, window, DefaultRootWindow(x.d), left, top, &rx, &ry, &child))
        return false;
    XSetWindowAttributes attrs;
    attrs.override_redirect = True;   // placed as asked, whatever manages the windows
    attrs.background_pixel = BlackPixel(x.d, DefaultScreen(x.d));
    // Selected at creation, before the window is mapped, so that its first Expose cannot be
    // missed; that event tells that the window has come up.
    attrs.event_mask = ExposureMask;
    const Window over = XCreateWindow(x.d, DefaultRootWindow(x.d), rx, ry, unsigned(width), unsigned(height), 0,
                                      CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
    XMapRaised(x.d, over);
    XEvent e;
    // XCheckWindowEvent flushes the pending requests when it finds no event, which is what sends
    // the map request off.
    const bool shown = x_poll([&] { return XCheckWindowEvent(x.d, over, ExposureMask, &e); });
    XUnmapWindow(x.d, over);
    XDestroyWindow(x.d, over);
    // Once this returns the server has removed the window and uncovered the area beneath, so the
    // caller may start waiting for the program's redraw.
    XSync(x.d, False);
    return shown;
}

bool x_clear_and_expose(unsigned long window, int left, int top, int width, int height)
{
    XSetErrorHandler(x_ignore_error);
    x_display x;
    if (!x.d)
        return false;
    // Must come before XClearArea, which paints with the window's background. The background stays
    // set, so the server also paints later exposures of this window with it.
    XSetWindowBackground(x.d, window, 0xff00ff);
    // The last argument asks for the Expose event. A width or height of 0 would reach to the
    // window's right or bottom edge.
    XClearArea(x.d, window, left, top, unsigned(width), unsigned(height), True);
    XSync(x.d, False);
    return true;
}

// Sends the ping, then polls for the same message coming back on the root, every 5 ms or so. The
// time returned is measured from just before the send.
int x_ping(unsigned long window, int timeout_ms)
{
    static long serial = 0;   // told apart from the window manager's own pings
    XSetErrorHandler(x_ignore_error);
    x_display x;
    if (!x.d)
        return -1;
    const Window root = DefaultRootWindow(x.d);
    // Selected before the ping is sent; an answer that came before the selection would not be
    // delivered to this connection.
    XSelectInput(x.d, root, SubstructureNotifyMask);   // the answer is sent to the root with this mask
    const Atom protocols = XInternAtom(x.d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(x.d, "_NET_WM_PING", False);
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(ping);
    // This field is the ping's timestamp, which the answer carries back unchanged. The first call
    // sends 0x7e570001. Below 0x80000000 the value survives the trip through 32 bits; above it
    // would come back as a negative long and not match `sent`.
    e.xclient.data.l[1] = 0x7e570000 + ++serial;
    e.xclient.data.l[2] = long(window);
    // Kept apart because `e` is overwritten by the events read below.
    const long sent = e.xclient.data.l[1];
    const auto start = std::chrono::steady_clock::now();
    if (!XSendEvent(x.d, window, False, NoEventMask, &e))
        return -1;
    XSync(x.d, False);
    const auto end = start + std::chrono::milliseconds(timeout_ms);
    do {
        // The answer is the ping itself with its window changed to the root. Client messages that
        // differ in any of the four fields are taken off the queue and dropped.
        while (XCheckTypedEvent(x.d, ClientMessage, &e))
            if (e.xclient.window == root && e.xclient.message_type == protocols && e.xclient.data.l[0] == long(ping) &&
                e.xclient.data.l[1] == sent)
                return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  start)
                               .count());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Reads what has arrived into the queue without discarding it, ready for the next round.
        XSync(x.d, False);
    } while (std::chrono::steady_clock::now() < end);
    return -1;
}

bool x_unmap_and_map(unsigned long window)
{
    XSetErrorHandler(x_ignore_error);
    x_display x;
    if (!x.d)
        return false;
    // False also when the attributes cannot be read, so a destroyed window makes the wait run out
    // instead of passing for an unmapped one.
    const auto state_is = [&](int state) {
        XWindowAttributes a;
        return XGetWindowAttributes(x.d, window, &a) && a.map_state == state;
    };
    XUnmapWindow(x.d, window);
    XSync(x.d, False);
    // Each of the two waits has its own 5 s limit, so a call can take about 10 s before it fails.
    if (!x_poll([&] { return state_is(IsUnmapped); }))
        return false;
    XMapWindow(x.d, window);
    XSync(x.d, False);
    // With a window manager the map request may go to it first, so XSync alone does not prove that
    // the window is mapped. IsViewable also requires its ancestors to be mapped.
    return x_poll([&] { return state_is(IsViewable); });
}

// The first `n` longs of a 32-bit CARDINAL property; false when it has fewer.
static bool x_cardinals(Display* d, Window w, const char* name, long* out, unsigned long n)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // True: the atom is not created. None means that no client has ever used the name, so no
    // window can have the property.
    const Atom property = XInternAtom(d, name, True);
    if (property == None || XGetWindowProperty(d, w, property, 0, long(n), False, XA_CARDINAL, &type, &format,
                                               &count, &left, &data) != Success)
        return false;
    // A property of another type is still reported as Success, but with no items, so the count
    // rejects it.
    const bool ok = data && format == 32 && count >= n;
    if (ok)
        std::memcpy(out, data, n * sizeof(long));
    if (data)
        XFree(data);
    return ok;
}

bool x_window_on_screen(unsigned long window, x_rect& client, x_rect& outer)
{
    XSetErrorHandler(x_ignore_error);
    x_display x;
    XWindowAttributes a;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame; translating (0, 0) gives the place on the screen.
    if (!x.d || !XGetWindowAttributes(x.d, window, &a) ||
        !XTranslateCoordinates(x.d, window, DefaultRootWindow(x.d), 0, 0, &client.x, &client.y, &child))
        return false;
    client.width = a.width;
    client.height = a.height;
    long frame[4] = {};   // left, right, top, bottom
    // The result is not needed: without the property the four values stay 0 and `outer` equals
    // `client`.
    x_cardinals(x.d, window, "_NET_FRAME_EXTENTS", frame, 4);
    // For a client of 800x570 at 5,30 and extents 5, 5, 30, 5 the outer rectangle is 810x605 at
    // 0,0.
    outer = {client.x - int(frame[0]), client.y - int(frame[2]), client.width + int(frame[0] + frame[1]),
             client.height + int(frame[2] + frame[3])};
    return true;
}

// The root's child that holds `w`; 0 when it cannot be read.
static Window x_top_level(Display* d, Window w);

bool x_frame_rect(unsigned long window, x_rect& frame)
{
    XSetErrorHandler(x_ignore_error);
    x_display x;
    const Window top = x.d ? x_top_level(x.d, window) : 0;
    XWindowAttributes a;
    if (top == 0 || !XGetWindowAttributes(x.d, top, &a))
        return false;
    // The top-level window's parent is the root, so its position is already one on the screen. It
    // is the border's outer corner, while the size leaves the border out: width 800 with a border
    // of 1 gives 802.
    frame = {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
    return true;
}

// `values` must be longs even though the format is 32, since Xlib reads such items as longs. An
// earlier value is replaced.
static void x_set_cardinals(Display* d, Window w, const char* name, const long* values, int n)
{
    XChangeProperty(d, w, XInternAtom(d, name, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), n);
}

// Does not use x_display, whose destructor would close the connection and so destroy the panel at
// the end of the constructor. The properties are set before the window is mapped, so that a window
// manager finds them when it first handles it.
x_panel::x_panel(const x_rect& area)
{
    Display* d = XOpenDisplay(nullptr);
    display_ = d;
    // `window_` stays 0, which makes ok() false.
    if (!d)
        return;
    XSetWindowAttributes attrs;
    attrs.background_pixel = BlackPixel(d, DefaultScreen(d));
    const Window w = XCreateWindow(d, DefaultRootWindow(d), area.x, area.y, unsigned(area.width),
                                   unsigned(area.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWBackPixel, &attrs);
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const long dock = long(XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False));
    XChangeProperty(d, w, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    // left, right, top, bottom, then each side's first and last row or column
    long strut[12] = {};
    // A strip at row 0 that is wider than tall counts as the top edge: 1280x30 at 0,0 gives top
    // 30, columns 0 to 1279. Whatever else is passed counts as the left edge: 40x1024 at 0,0 gives
    // left 40, rows 0 to 1023.
    if (area.y == 0 && area.width > area.height) {
        strut[2] = area.y + area.height;
        strut[8] = area.x;
        strut[9] = area.x + area.width - 1;
    } else {
        strut[0] = area.x + area.width;
        strut[4] = area.y;
        strut[5] = area.y + area.height - 1;
    }
    x_set_cardinals(d, w, "_NET_WM_STRUT_PARTIAL", strut, 12);
    // The older property holds just the first four values, in the same order.
    x_set_cardinals(d, w, "_NET_WM_STRUT", strut, 4);
    XSizeHints hints{};
    // Marks position and size as the user's choice, which a window manager is expected to honour
    // instead of placing the window itself.
    hints.flags = USPosition | USSize;
    hints.x = area.x;
    hints.y = area.y;
    hints.width = area.width;
    hints.height = area.height;
    XSetWMNormalHints(d, w, &hints);
    XMapWindow(d, w);
    XSync(d, False);
    window_ = w;
}

x_panel::~x_panel()
{
    // This also ends the window and its properties, so a window manager can give the reserved
    // space back.
    if (display_)
        XCloseDisplay(static_cast<Display*>(display_));
}

std::string x_rect_text(const x_rect& r)
{
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
           std::to_string(r.y);
}

bool x_rect_inside(const x_rect& r, const x_rect& in)
{
    // Shared edges count as inside: 800x570 at 0,30 lies in 800x600 at 0,0 because 30 + 570 is
    // just 600.
    return r.x >= in.x && r.y >= in.y && r.x + r.width <= in.x + in.width && r.y + r.height <= in.y + in.height;
}

bool x_screen_area(x_rect& screen, x_rect& work)
{
    x_display x;
    if (!x.d)
        return false;
    screen = {0, 0, DisplayWidth(x.d, DefaultScreen(x.d)), DisplayHeight(x.d, DefaultScreen(x.d))};
    long area[4] = {};
    // The property lists x, y, width and height of one desktop after another, so its first four
    // values suffice.
    work = x_cardinals(x.d, DefaultRootWindow(x.d), "_NET_WORKAREA", area, 4)
               ? x_rect{int(area[0]), int(area[1]), int(area[2]), int(area[3])}
               : screen;
    return true;
}

bool x_delete_root_property(const std::string& name)
{
    x_display x;
    if (!x.d)
        return false;
    // Deleting a property that the root does not have is no error, so the result is true then too.
    XDeleteProperty(x.d, DefaultRootWindow(x.d), XInternAtom(x.d, name.c_str(), False));
    XSync(x.d, False);
    return true;
}

std::vector<unsigned long> x_window_property(unsigned long window, const std::string& name)
{
    XSetErrorHandler(x_ignore_error);
    x_display x;
    std::vector<unsigned long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // Without a connection this is None, and the test below then stops before any call that needs
    // one.
    const Atom property = x.d ? XInternAtom(x.d, name.c_str(), True) : None;
    const Window w = window ? window : (x.d ? DefaultRootWindow(x.d) : 0);
    // At most 4096 values are read; a longer list is cut there.
    if (property == None || XGetWindowProperty(x.d, w, property, 0, 4096, False, AnyPropertyType, &type, &format,
                                               &count, &left, &data) != Success)
        return values;
    // Properties with 8 or 16 bit items, such as text, give an empty result.
    if (data && format == 32) {
        const long* longs = reinterpret_cast<const long*>(data);   // Xlib hands 32-bit items as longs
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

static Window x_top_level(Display* d, Window w)
{
    // Climbs from parent to parent until the parent is the root. For the root itself the parent is
    // 0, and the next query fails and gives 0.
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n))
            return 0;
        if (children)
            XFree(children);
        if (parent == root)
            return w;
        w = parent;
    }
}

bool x_stacked_above(unsigned long upper, unsigned long lower)
{
    XSetErrorHandler(x_ignore_error);
    x_display x;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!x.d || !XQueryTree(x.d, DefaultRootWindow(x.d), &root, &parent, &children, &n))
        return false;
    // A window that cannot be read gives 0, which equals no child, so its index stays -1 and the
    // answer is false. Two windows under the same top-level window get equal indices and also give
    // false.
    const Window up = x_top_level(x.d, upper), low = x_top_level(x.d, lower);
    int up_at = -1, low_at = -1;   // bottom first
    for (unsigned i = 0; i < n; ++i) {
        if (children[i] == up)
            up_at = int(i);
        if (children[i] == low)
            low_at = int(i);
    }
    if (children)
        XFree(children);
    return up_at >= 0 && low_at >= 0 && up_at > low_at;
}

bool x_save_window_png(unsigned long window, const std::string& path)
{
    std::vector<unsigned char> rgb;
    // 0 asks x_read_window for the whole window and has the real size filled in for the PNG
    // writer.
    int w = 0, h = 0;
    return x_read_window(window, rgb, 0, 0, w, h) && png_file_write_rgb(path, rgb, w, h);
}

bool x_clipboard_put(const std::string& text)
{
    x_display x;
    if (!x.d)
        return false;
    const Atom clipboard = XInternAtom(x.d, "CLIPBOARD", False);
    // Remembered so that an earlier owner is not mistaken for the new xclip.
    const Window before = XGetSelectionOwner(x.d, clipboard);
    int in = -1;
    const int pid = mirror_spawn({"xclip", "-i", "-selection", "clipboard"}, &in, nullptr);
    if (pid < 0)
        return false;
    // The text has to go out in one write; a partial one makes the result false. Closing `in`
    // afterwards is what ends xclip's input, and without it the waitpid below would not return.
    const bool written = ::write(in, text.data(), text.size()) == ssize_t(text.size());
    ::close(in);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child that xclip leaves behind takes the selection a little later.
    for (int i = 0; i < 500; ++i) {
        const Window owner = XGetSelectionOwner(x.d, clipboard);
        // Ownership alone is not enough: `written` is returned, so a selection holding only part
        // of the text counts as a failure.
        if (owner != None && owner != before)
            return written;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
