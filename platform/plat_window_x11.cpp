// The X11 side of the windows: Xlib's error handler and its trap, the copy
// of part of the back buffer, another program's window made a dialog of
// ours, and the window manager's frame.
#include "platform/plat_window_x11.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "platform/plat_system.h"
#include "platform/plat_video_local.h"
#include "platform/plat_x_trap.h"

// ---- a window destroyed from outside --------------------------------------
// Another program may destroy our X window (xdotool windowclose) instead of
// asking it to close. Every request on it fails then, and Xlib's default
// handler ends the process at the first error. Errors that name a window of
// ours mark it gone and are ignored, as is every error while a window is
// gone (the quit that follows still draws, swaps and destroys). The handler
// is set before SDL starts, so SDL passes errors on to it and puts it back
// when it stops; the ids of destroyed windows (from outside or by our own
// close) stay known for the run, as their errors can come late: a library's
// request on a window just closed fails after the close. Other errors go on
// to Xlib's handler.

// While a copy to the screen runs, its errors (a box that no longer fits a
// window the desktop has just made smaller) are kept for the copy to report
// instead of ending the program; so are those of requests on another
// program's windows, which may go away at any time. The trap takes only the
// errors of the requests made on its connection since it was set.
static struct {
    XErrorHandler previous = nullptr;   // set: the handler is ours
    unsigned long dead[8] = {};         // ids of the last windows destroyed, a ring
    int dead_count = 0;                 // ids ever put in it
    std::atomic<Display*> catching{nullptr};  // the errors of this connection are caught (plat_x_catch) ...
    std::atomic<unsigned long> catch_from{0};  // ... those of its requests from this serial on
    std::atomic<int> caught{0};                // ... and this many came
    char caught_text[160] = {};         // the first one's text
} plat_x;

int plat_window_of_x(unsigned long x_window)
{
    for (int i = 0; i < 2; ++i)
        if (x_window != 0 && plat_video.x_window[i] == x_window)
            return i;
    return -1;
}

static bool plat_x_dead(unsigned long id)
{
    for (int i = 0; i < std::min(plat_x.dead_count, 8); ++i)
        if (plat_x.dead[i] == id)
            return true;
    return false;
}

void plat_x_remember_dead(unsigned long id)
{
    if (id != 0 && !plat_x_dead(id))   // a window gone from outside is closed later
        plat_x.dead[plat_x.dead_count++ % 8] = id;
}

void plat_window_gone(int index)
{
    if (index < 0 || index > 1 || plat_video.gone[index])
        return;
    plat_video.gone[index] = true;
    plat_x_remember_dead(plat_video.x_window[index]);
}

int plat_take_gone_window()
{
    for (int i = 0; i < 2; ++i)
        if (plat_video.gone[i] && !plat_video.gone_told[i]) {
            plat_video.gone_told[i] = true;
            return i;
        }
    return -1;
}

static int plat_x_error(Display* display, XErrorEvent* e)
{
    const int index = plat_window_of_x(e->resourceid);
    plat_window_gone(index);
    if (index >= 0 || plat_video.gone[0] || plat_video.gone[1] || plat_x_dead(e->resourceid))
        return 0;
    if (display == plat_x.catching && e->serial >= plat_x.catch_from) {
        if (plat_x.caught++ == 0) {
            char text[96] = {};
            XGetErrorText(display, e->error_code, text, sizeof text);
            std::snprintf(plat_x.caught_text, sizeof plat_x.caught_text, "%s (request %d.%d)", text,
                          int(e->request_code), int(e->minor_code));
        }
        return 0;
    }
    return plat_x.previous ? plat_x.previous(display, e) : 0;
}

void plat_x_catch(Display* display)
{
    plat_x.caught = 0;
    plat_x.catch_from = NextRequest(display);
    plat_x.catching = display;
}

int plat_x_caught(Display* display)
{
    XSync(display, False);
    plat_x.catching = nullptr;
    return plat_x.caught;
}

void plat_x_take_errors()
{
    if (!plat_x.previous)
        plat_x.previous = XSetErrorHandler(plat_x_error);
}

Display* plat_x_display(int index)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(plat_video.window[index], &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

// ---- part of the back buffer to the screen -------------------------------

namespace {

// The sub-buffer copy, looked up through SDL (no GLX header here).
using plat_copy_part_fn = void (*)(Display*, unsigned long, int, int, int, int);
using plat_glx_extensions_fn = const char* (*)(Display*, int);

plat_copy_part_fn plat_copy_part(int index)
{
    static int looked = 0;   // 0 not yet, 1 found, -1 missing
    static plat_copy_part_fn copy = nullptr;
    if (looked == 0) {
        looked = -1;
        Display* display = plat_x_display(index);
        const auto extensions = reinterpret_cast<plat_glx_extensions_fn>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
        const char* list = display && extensions ? extensions(display, DefaultScreen(display)) : nullptr;
        if (list && std::strstr(list, "GLX_MESA_copy_sub_buffer")) {
            copy = reinterpret_cast<plat_copy_part_fn>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
            looked = copy ? 1 : -1;
        }
    }
    return looked > 0 ? copy : nullptr;
}

}  // namespace

bool PLAT_gl_can_show_part(int index)
{
    return PLAT_window_exists(index) && plat_video_owned() && !plat_video.gone[index] && plat_copy_part(index);
}

// The window's client size as the X server has it now, met with the size
// SDL last heard of (the back buffer may still have that one); false when
// the server cannot tell.
static bool plat_x_size_now(Display* display, int index, int& width, int& height)
{
    Window root;
    int at_x, at_y;
    unsigned w, h, border, depth;
    if (!XGetGeometry(display, plat_video.x_window[index], &root, &at_x, &at_y, &w, &h, &border, &depth))
        return false;
    PLAT_window_size(index, &width, &height);
    width = std::min(width, int(w));
    height = std::min(height, int(h));
    return true;
}

bool PLAT_gl_show_part(int index, int x, int y, int width, int height)
{
    Display* display = PLAT_gl_can_show_part(index) ? plat_x_display(index) : nullptr;
    int w = 0, h = 0;
    if (!display || !plat_x_size_now(display, index, w, h))
        return true;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, w), y1 = std::min(y + height, h);
    if (x1 <= x0 || y1 <= y0)
        return true;
    plat_x_catch(display);
    plat_copy_part(index)(display, plat_video.x_window[index], x0, y0, x1 - x0, y1 - y0);
    if (plat_x_caught(display) == 0)
        return true;
    plat_video.error_code = 0;
    plat_video.error = std::string("copy to the window: ") + plat_x.caught_text;
    return false;
}

bool PLAT_window_gone(int index)
{
    return index >= 0 && index <= 1 && plat_video.gone[index];
}

// ---- another program's window made a dialog of ours ----------------------

// The 32-bit values of the window's property of `type`; empty without one.
static std::vector<unsigned long> plat_x_longs(Display* display, Window w, Atom property, Atom type)
{
    std::vector<unsigned long> values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, w, property, 0, 4096, False, type, &actual, &format, &count, &left, &data) ==
            Success &&
        data && format == 32) {
        const long* longs = reinterpret_cast<const long*>(data);   // Xlib hands 32-bit items as longs
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

static std::vector<unsigned long> plat_x_children(Display* display, Window w)
{
    std::vector<unsigned long> out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &n) && children)
        out.assign(children, children + n);
    if (children)
        XFree(children);
    return out;
}

// The windows another program shows: the window manager's clients, or
// without its list the root's children and theirs (a manager that frames
// its clients holds them in its frames).
static std::vector<unsigned long> plat_x_top_levels(Display* display)
{
    const Window root = DefaultRootWindow(display);
    const Atom clients = XInternAtom(display, "_NET_CLIENT_LIST", True);
    std::vector<unsigned long> list = clients != None ? plat_x_longs(display, root, clients, XA_WINDOW)
                                                      : std::vector<unsigned long>{};
    if (!list.empty())
        return list;
    list = plat_x_children(display, root);
    for (size_t i = 0, framed = list.size(); i < framed; ++i) {
        const std::vector<unsigned long> inner = plat_x_children(display, list[i]);
        list.insert(list.end(), inner.begin(), inner.end());
    }
    return list;
}

// True when `w` is a mapped window of process `pid` that a window manager
// manages (not an override-redirect pop-up).
static bool plat_x_shown_by(Display* display, Window w, Atom pid_property, int pid)
{
    const std::vector<unsigned long> pids = plat_x_longs(display, w, pid_property, XA_CARDINAL);
    XWindowAttributes a;
    return pids.size() == 1 && pids[0] == static_cast<unsigned long>(pid) && XGetWindowAttributes(display, w, &a) &&
           a.map_state == IsViewable && !a.override_redirect;
}

bool PLAT_window_adopt_dialog(int index, int pid)
{
    if (pid <= 0 || !PLAT_window_exists(index) || !plat_video_owned() || plat_video.gone[index] ||
        plat_video.x_window[index] == 0)
        return false;
    Display* display = plat_x_display(index);
    const Atom pid_property = display ? XInternAtom(display, "_NET_WM_PID", True) : None;
    if (pid_property == None)
        return false;
    plat_x_catch(display);   // a window that goes away meanwhile is passed over
    Window found = 0;
    for (const unsigned long w : plat_x_top_levels(display))
        if (w != plat_video.x_window[index] && plat_x_shown_by(display, w, pid_property, pid)) {
            found = w;
            break;
        }
    plat_x_caught(display);
    if (found == 0)
        return false;
    plat_x_catch(display);
    XSetTransientForHint(display, found, plat_video.x_window[index]);
    return plat_x_caught(display) == 0;
}

// ---- the window manager's frame -------------------------------------------

// Window `index`'s X display when it is a live window of ours on X; null otherwise.
static Display* plat_x_live_display(int index)
{
    if (!PLAT_window_exists(index) || !plat_video_owned() || plat_video.gone[index] ||
        plat_video.x_window[index] == 0)
        return nullptr;
    return plat_x_display(index);
}

// True when the window manager lists `name` among the hints it answers.
static bool plat_wm_supports(Display* display, const char* name)
{
    const Atom atom = XInternAtom(display, name, True);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    if (atom == None || supported == None)
        return false;
    const std::vector<unsigned long> list = plat_x_longs(display, DefaultRootWindow(display), supported, XA_ATOM);
    return std::find(list.begin(), list.end(), atom) != list.end();
}

// Asks the server again every 5 ms until `done` holds, for `ms` at most;
// false when it never did. A window manager answers in its own time, and
// its answers reach this program's connection as events SDL reads: the
// state is read instead of the events.
template <typename Done>
static bool plat_x_wait(Display* display, int ms, Done done)
{
    const uint64_t until = PLAT_monotonic_microseconds() + uint64_t(ms) * 1000;
    for (;;) {
        XSync(display, False);
        if (done())
            return true;
        if (PLAT_monotonic_microseconds() >= until)
            return false;
        ::usleep(5000);
    }
}

static bool plat_x_mapped(Display* display, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(display, w, &a) && a.map_state != IsUnmapped;
}

// The frame extents the window manager set on `w`; empty without them.
static std::vector<unsigned long> plat_x_extents(Display* display, Window w)
{
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    std::vector<unsigned long> v = plat_x_longs(display, w, extents, XA_CARDINAL);
    if (v.size() < 4)
        v.clear();
    return v;
}

// Asks the window manager to set the extents of the frame it will draw
// around the unmapped window `w`.
static void plat_x_request_extents(Display* display, Window w)
{
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

bool PLAT_window_frame(int index, int* left, int* right, int* top, int* bottom)
{
    int* out[4] = {left, right, top, bottom};
    for (int* o : out)
        if (o)
            *o = 0;
    Display* display = plat_x_live_display(index);
    if (!display)
        return false;
    const Window w = plat_video.x_window[index];
    plat_x_catch(display);
    const bool mapped = plat_x_mapped(display, w);
    const bool told = mapped ? plat_wm_supports(display, "_NET_FRAME_EXTENTS")
                             : plat_wm_supports(display, "_NET_REQUEST_FRAME_EXTENTS");
    if (told && !mapped)
        plat_x_request_extents(display, w);
    std::vector<unsigned long> v;
    const bool got = told && plat_x_wait(display, 2000, [&] { return !(v = plat_x_extents(display, w)).empty(); });
    plat_x_caught(display);
    if (!got)
        return false;
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = int(std::min<unsigned long>(v[size_t(i)], 4096));
    return true;
}

// The client area of `w` on the screen; false when it cannot be read.
static bool plat_x_area(Display* display, Window w, int& x, int& y, int& width, int& height)
{
    XWindowAttributes a;
    Window child = 0;
    if (!XGetWindowAttributes(display, w, &a) ||
        !XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return false;
    width = a.width;
    height = a.height;
    return true;
}

bool PLAT_window_area(int index, int* x, int* y, int* width, int* height)
{
    Display* display = plat_x_live_display(index);
    if (!display)
        return false;
    int at_x = 0, at_y = 0, w = 0, h = 0;
    plat_x_catch(display);
    const bool read = plat_x_area(display, plat_video.x_window[index], at_x, at_y, w, h);
    if (plat_x_caught(display) != 0 || !read)
        return false;
    *x = at_x;
    *y = at_y;
    *width = w;
    *height = h;
    return true;
}

void PLAT_window_place_frame(int index, int x, int y, int width, int height)
{
    Display* display = plat_x_live_display(index);
    if (!display)
        return;
    const Window w = plat_video.x_window[index];
    SDL_SetWindowSize(plat_video.window[index], width, height);
    plat_x_catch(display);
    XMoveWindow(display, w, x, y);   // a manager puts the frame's corner there (north-west gravity)
    if (plat_x_mapped(display, w))
        plat_x_wait(display, 1000, [&] {
            const std::vector<unsigned long> v = plat_x_extents(display, w);
            int at_x = 0, at_y = 0, got_w = 0, got_h = 0;
            return plat_x_area(display, w, at_x, at_y, got_w, got_h) && got_w == width && got_h == height &&
                   at_x == x + (v.empty() ? 0 : int(v[0])) && at_y == y + (v.empty() ? 0 : int(v[2]));
        });
    plat_x_caught(display);
}
