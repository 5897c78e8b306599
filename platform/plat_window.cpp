// Windows and OpenGL contexts over SDL2; what must speak to the X server
// itself is in plat_window_x11.cpp.
#include "platform/plat_window.h"

#include <SDL2/SDL_syswm.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "platform/plat_video_local.h"
#include "platform/plat_window_x11.h"

// Opens, closes and queries up to two SDL windows, each with an OpenGL context of its own, and
// records everything in the one plat_video state that the other platform files read too.
// PLAT_video_start has to succeed first; PLAT_window_open then fills a slot, and most other calls
// check that slot before they touch SDL. Failures go through plat_video_fail, which keeps the text
// and code for the caller to fetch. A process forked from the owner gets its copy of the state
// dropped instead of shut down. Worker threads add their contexts to a locked list, which closing
// window 0 empties.
plat_video_state plat_video;
static std::mutex plat_workers_lock;   // guards plat_video.workers

bool plat_video_fail(const char* what)
{
    // errno is read first, because the string building and SDL_GetError below could change it.
    plat_video.error_code = errno;
    plat_video.error = std::string(what) + ": " + SDL_GetError();
    return false;
}

bool plat_video_owned()
{
    // A fork copies started and owner_pid unchanged, but getpid then differs, so the test fails in
    // the child with no hook at fork time. It is also false before any start.
    return plat_video.started && plat_video.owner_pid == ::getpid();
}

int plat_window_index_of(Uint32 sdl_id)
{
    // Empty slots are skipped, so a late event for a window already closed yields -1.
    for (int i = 0; i < 2; ++i)
        if (plat_video.window[i] && SDL_GetWindowID(plat_video.window[i]) == sdl_id)
            return i;
    return -1;
}

// Learns the window's X id and asks SDL for the raw X events, among them
// the window's destruction.
static void plat_watch_x_window(int index)
{
    // Needs window[index] filled already, since the id is read from it. The flags are cleared
    // because the slot may have held a window that was destroyed from outside.
    plat_video.x_window[index] = PLAT_window_system_id(index);
    plat_video.gone[index] = plat_video.gone_told[index] = false;
    // The id is 0 when the driver is not X11; raw system events are then left as they were.
    if (plat_video.x_window[index] != 0)
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

static bool plat_index_ok(int index)
{
    return index == 0 || index == 1;
}

// Drivers that draw nowhere anybody sees.
static bool plat_driver_invisible(const char* name)
{
    return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
           std::strcmp(name, "evdev") == 0;
}

static bool plat_env_set(const char* name)
{
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return value != nullptr && *value != '\0';
}

// The built-in drivers that show their windows to somebody, as SDL's
// comma-separated driver list.
static std::string plat_visible_drivers()
{
    std::string list;
    // For example, built-in drivers x11, wayland, offscreen and dummy give "x11,wayland"; SDL's
    // own order of trial is kept.
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (name != nullptr && !plat_driver_invisible(name))
            list += (list.empty() ? "" : ",") + std::string(name);
    }
    return list;
}

// Starts SDL's video subsystem. Unless SDL_VIDEODRIVER names a driver, only
// the visible drivers are tried, so that with no display SDL's error text
// says why each failed instead of an off-screen driver starting.
static bool plat_video_init()
{
    // The override priority is needed: with a lower one SDL lets an existing environment variable
    // win, even an empty one.
    if (!plat_env_set("SDL_VIDEODRIVER"))   // an empty one in the environment too
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, plat_visible_drivers().c_str(), SDL_HINT_OVERRIDE);
    // Must come before SDL connects to the display, so that SDL finds our error handler in place
    // and chains to it.
    plat_x_take_errors();
    const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (ok)
        return true;
    plat_video_fail("video start");
    // Added after plat_video_fail, which replaces the whole text.
    if (!plat_env_set("DISPLAY") && !plat_env_set("WAYLAND_DISPLAY"))
        plat_video.error += " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
}

bool PLAT_video_start()
{
    // The first call in a forked child sees started with a foreign pid and wipes the copied state
    // without any SDL call. Since that also clears started, inherited is what makes every later
    // call refuse as well.
    if ((plat_video.started && !plat_video_owned()) || plat_video.inherited) {
        plat_video = plat_video_state{};
        plat_video.inherited = true;
        plat_video.error = "video start: the display belongs to the process this one was forked from";
        return false;
    }
    if (plat_video.started)
        return true;
    // The system the program was made for delivers the click that activates
    // a window; SDL drops it by default. Signals stay the program's own.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // These hints are set ahead of plat_video_init so that they hold when the subsystem starts.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!plat_video_init())
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    // An off-screen driver is accepted only if SDL_VIDEODRIVER mentions it: "x11,dummy" lets dummy
    // run, while an unset variable does not. Otherwise the subsystem just started is shut down
    // again.
    if (driver == nullptr ||
        (plat_driver_invisible(driver) && (asked == nullptr || std::strstr(asked, driver) == nullptr))) {
        plat_video.error = std::string("video start: no display (driver ") + (driver ? driver : "none") + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_StartTextInput();
    // Set only after every check has passed, so a failed start can simply be tried again.
    plat_video.started = true;
    plat_video.owner_pid = ::getpid();
    return true;
}

std::string PLAT_video_driver()
{
    const char* d = plat_video.started ? SDL_GetCurrentVideoDriver() : nullptr;
    return d ? d : "";
}

void PLAT_video_stop()
{
    if (!plat_video.started)
        return;
    if (!plat_video_owned()) {   // a forked child forgets the parent's windows
        plat_video = plat_video_state{};
        plat_video.inherited = true;
        return;
    }
    // Window 1 goes first, so that window 0's context, with which it may share lists, outlives it.
    // Both must go before the subsystem that owns them.
    PLAT_window_close(1);
    PLAT_window_close(0);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    plat_video = plat_video_state{};
}

std::string PLAT_video_error()
{
    return plat_video.error;
}

int PLAT_video_error_code()
{
    return plat_video.error_code;
}

// Asks SDL for the pixel format and context of `spec`; false when SDL
// refuses an attribute.
static bool plat_set_gl_attributes(const PLAT_window_spec& spec, int depth)
{
    const bool low = spec.color_bits == 16;
    // SDL keeps these attributes globally until the next window or context is made, so values from
    // an earlier opening are cleared first.
    SDL_GL_ResetAttributes();
    const struct {
        SDL_GLattr attr;
        int value;
    } wanted[] = {
        {SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY},
        {SDL_GL_RED_SIZE, low ? 5 : 8},
        {SDL_GL_GREEN_SIZE, low ? 6 : 8},
        {SDL_GL_BLUE_SIZE, low ? 5 : 8},
        {SDL_GL_ALPHA_SIZE, 0},
        {SDL_GL_DEPTH_SIZE, depth},
        {SDL_GL_STENCIL_SIZE, 0},
        {SDL_GL_DOUBLEBUFFER, 1},
        {SDL_GL_MULTISAMPLEBUFFERS, spec.samples > 0 ? 1 : 0},
        {SDL_GL_MULTISAMPLESAMPLES, spec.samples > 0 ? spec.samples : 0},
        {SDL_GL_SHARE_WITH_CURRENT_CONTEXT, spec.share_lists ? 1 : 0},
    };
    bool ok = true;
    // The call stands left of && so that the remaining attributes are still set after one is
    // refused.
    for (const auto& a : wanted)
        ok = SDL_GL_SetAttribute(a.attr, a.value) == 0 && ok;
    return ok;
}

static bool plat_try_open(int index, const PLAT_window_spec& spec, int depth)
{
    // Must precede SDL_CreateWindow, as the window's pixel format is chosen there. A refused
    // attribute does not end the attempt by itself.
    plat_set_gl_attributes(spec, depth);
    // SDL shares with whichever context is current when the new one is made, so window 0's has to
    // be current here.
    if (spec.share_lists && plat_video.context[0])
        SDL_GL_MakeCurrent(plat_video.window[0], plat_video.context[0]);
    Uint32 flags = SDL_WINDOW_OPENGL | (spec.shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (!spec.caption)
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* w = SDL_CreateWindow(spec.title, spec.x, spec.y, spec.width, spec.height, flags);
    if (w == nullptr)
        return plat_video_fail("window");
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (c == nullptr) {
        // The error is recorded before the clean-up, whose own SDL calls could replace the text.
        plat_video_fail("OpenGL context");
        SDL_DestroyWindow(w);
        return false;
    }
    if (SDL_GL_MakeCurrent(w, c) != 0) {
        plat_video_fail("OpenGL context current");
        SDL_GL_DeleteContext(c);
        SDL_DestroyWindow(w);
        return false;
    }
    // The slot is filled only once all steps have worked, so a failed attempt leaves it free for
    // the second one with a 16-bit depth buffer.
    plat_video.window[index] = w;
    plat_video.context[index] = c;
    plat_video.opened[index] = spec;
    plat_video.opened_depth[index] = depth;
    return true;
}

bool PLAT_window_open(int index, const PLAT_window_spec& spec)
{
    // A refusal here records no error, so PLAT_video_error still holds the earlier text. Past it,
    // a request for 24 depth bits that fails is tried once more with 16, while a request for 16
    // gets one attempt.
    if (!plat_index_ok(index) || !plat_video.started || plat_video.window[index])
        return false;
    // A visual with a deep depth buffer may not exist; a shallower one serves 2D.
    if (!plat_try_open(index, spec, spec.depth_bits) &&
        (spec.depth_bits <= 16 || !plat_try_open(index, spec, 16)))
        return false;
    plat_watch_x_window(index);
    // The result is not passed on: if the switch is refused, the window stays open and counts as
    // opened, with the reason recorded.
    if (spec.fullscreen)
        PLAT_window_set_fullscreen(index, true);
    return true;
}

// Deletes the threads' own contexts, which draw on window 0.
static void plat_close_workers()
{
    // Workers append to this list from their own threads.
    std::lock_guard<std::mutex> hold(plat_workers_lock);
    for (SDL_GLContext c : plat_video.workers)
        SDL_GL_DeleteContext(c);
    plat_video.workers.clear();
}

void PLAT_window_close(int index)
{
    if (!plat_index_ok(index) || !plat_video.window[index])
        return;
    // In a forked child only the handles are dropped; deleting them through SDL would send
    // requests over the parent's connection.
    if (!plat_video_owned()) {
        plat_video.window[index] = nullptr;
        plat_video.context[index] = nullptr;
        return;
    }
    // A context is released before it is deleted; one belonging to the other window stays current.
    if (SDL_GL_GetCurrentContext() == plat_video.context[index])
        SDL_GL_MakeCurrent(nullptr, nullptr);
    if (index == 0)
        plat_close_workers();
    // Fetched while the SDL window still exists, as the lookup goes through it. For a window not
    // destroyed from outside it stays null and no sync is made.
    Display* display = plat_video.gone[index] ? plat_x_display(index) : nullptr;
    SDL_GL_DeleteContext(plat_video.context[index]);
    SDL_DestroyWindow(plat_video.window[index]);
    if (display)
        XSync(display, False);   // the failures of destroying it again reach our handler
    // Has to read x_window before it is cleared below. Errors for this id that arrive later are
    // then still recognised as ours.
    plat_x_remember_dead(plat_video.x_window[index]);
    // A null window is what marks the slot free. The gone flag is left alone here; the next
    // opening clears it.
    plat_video.window[index] = nullptr;
    plat_video.context[index] = nullptr;
    plat_video.fullscreen[index] = false;
    plat_video.x_window[index] = 0;
}

bool PLAT_window_exists(int index)
{
    return plat_index_ok(index) && plat_video.window[index] != nullptr;
}

bool PLAT_window_has_caption(int index)
{
    return PLAT_window_exists(index) &&
           (SDL_GetWindowFlags(plat_video.window[index]) & SDL_WINDOW_BORDERLESS) == 0;
}

void PLAT_window_size(int index, int* width, int* height)
{
    int w = 0, h = 0;
    // The drawable size is in pixels, which can differ from SDL's window size on a scaled display.
    if (PLAT_window_exists(index))
        SDL_GL_GetDrawableSize(plat_video.window[index], &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void PLAT_window_position(int index, int* x, int* y)
{
    int px = 0, py = 0;
    if (PLAT_window_exists(index))
        SDL_GetWindowPosition(plat_video.window[index], &px, &py);
    if (x)
        *x = px;
    if (y)
        *y = py;
}

int PLAT_window_samples(int index)
{
    int samples = 0;
    // SDL answers from the current context, so the result is 0 unless this window's own context is
    // current on the calling thread.
    if (PLAT_window_exists(index) && SDL_GL_GetCurrentContext() == plat_video.context[index])
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    return samples;
}

unsigned long PLAT_window_system_id(int index)
{
    if (!PLAT_window_exists(index))
        return 0;
    SDL_SysWMinfo info;
    // SDL reads the version to learn which structure layout the caller has, so it must be filled
    // in before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(plat_video.window[index], &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

bool PLAT_gl_make_current(int window_index, int context_index)
{
    // Cleared so that an error number left by some earlier call is not reported as this one's.
    errno = 0;
    if (window_index < 0 || context_index < 0)
        return SDL_GL_MakeCurrent(nullptr, nullptr) == 0 || plat_video_fail("OpenGL context release");
    // The two indexes may differ, so window 0's context can draw on window 1. A missing window or
    // context returns false without recording an error.
    if (!PLAT_window_exists(window_index) || !plat_index_ok(context_index) ||
        !plat_video.context[context_index])
        return false;
    if (SDL_GL_MakeCurrent(plat_video.window[window_index], plat_video.context[context_index]) != 0)
        return plat_video_fail("OpenGL context current");
    return true;
}

void* PLAT_gl_context(int index)
{
    return plat_index_ok(index) ? plat_video.context[index] : nullptr;
}

// A new context on window 0: made while window 0's context is current on
// this thread, so that SDL shares with it; null on failure.
static SDL_GLContext plat_worker_create(SDL_Window* w)
{
    errno = 0;
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (c == nullptr)
        plat_video_fail("worker OpenGL context");
    // Sharing is switched off again on success and failure alike, since the attribute would
    // otherwise stay set for the next context.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    return c;
}

PLAT_worker_step PLAT_gl_worker_context()
{
    SDL_Window* w = plat_video.window[0];
    if (w == nullptr || plat_video.context[0] == nullptr || !plat_video_owned()) {
        plat_video.error = "worker OpenGL context: no main window";
        // No system call has failed here, so a code from an earlier failure is cleared.
        plat_video.error_code = 0;
        return PLAT_worker_window;
    }
    // The context takes the window's pixel format: the attributes it was opened with.
    errno = 0;
    // The attributes may since have been set for window 1. The depth is the one obtained: if 24
    // was asked and 16 served, 16 is asked here. This must run before plat_worker_create, as it
    // also sets the sharing attribute, from the spec.
    if (!plat_set_gl_attributes(plat_video.opened[0], plat_video.opened_depth[0])) {
        plat_video_fail("worker pixel format");
        return PLAT_worker_format;
    }
    errno = 0;
    if (SDL_GL_MakeCurrent(w, plat_video.context[0]) != 0) {
        plat_video_fail("worker OpenGL context: the main context to share with");
        return PLAT_worker_share;
    }
    SDL_GLContext c = plat_worker_create(w);
    if (c == nullptr) {
        // Gives up window 0's context on this thread, so that the main thread can take it back.
        SDL_GL_MakeCurrent(nullptr, nullptr);
        return PLAT_worker_create;
    }
    errno = 0;
    // Success also replaces window 0's context on this thread, which frees it for the main thread.
    if (SDL_GL_MakeCurrent(w, c) != 0) {
        plat_video_fail("worker OpenGL context current");
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(c);
        return PLAT_worker_current;
    }
    // Only a context that is current gets listed; a failed one was deleted above, so none is
    // deleted twice.
    std::lock_guard<std::mutex> hold(plat_workers_lock);
    plat_video.workers.push_back(c);
    return PLAT_worker_done;
}

bool PLAT_gl_set_swap_interval(int interval)
{
    if (SDL_GL_SetSwapInterval(interval) != 0)
        return plat_video_fail("swap interval");
    return true;
}

void PLAT_gl_swap(int index)
{
    // A forked child must not present either, as it would draw through the parent's connection.
    if (PLAT_window_exists(index) && plat_video_owned() && !plat_video.gone[index])
        SDL_GL_SwapWindow(plat_video.window[index]);
}

void PLAT_window_show(int index)
{
    if (PLAT_window_exists(index))
        SDL_ShowWindow(plat_video.window[index]);
}

void* PLAT_gl_proc(const char* name)
{
    return plat_video.started ? SDL_GL_GetProcAddress(name) : nullptr;
}

void PLAT_window_set_caption(int index, bool caption)
{
    if (PLAT_window_exists(index))
        SDL_SetWindowBordered(plat_video.window[index], caption ? SDL_TRUE : SDL_FALSE);
}

void PLAT_window_place(int index, int x, int y, int width, int height)
{
    if (!PLAT_window_exists(index))
        return;
    SDL_SetWindowSize(plat_video.window[index], width, height);
    SDL_SetWindowPosition(plat_video.window[index], x, y);
}

bool PLAT_window_set_fullscreen(int index, bool fullscreen)
{
    if (!PLAT_window_exists(index))
        return false;
    SDL_Window* w = plat_video.window[index];
    if (fullscreen) {
        // The display is the one the window is on now. An error gives -1, which plat_keeps_wanted
        // rejects, so the switch goes ahead without setting a mode.
        const int display = SDL_GetWindowDisplayIndex(w);
        if (plat_keeps_wanted(display) && plat_video.has_wanted[display] &&
            SDL_SetWindowDisplayMode(w, &plat_video.wanted[display]) != 0)
            return plat_video_fail("display mode");
    }
    // The mode has to be set on the window before this, because the switch applies it.
    if (SDL_SetWindowFullscreen(w, fullscreen ? SDL_WINDOW_FULLSCREEN : 0) != 0)
        return plat_video_fail("full screen");
    // Updated only after SDL accepted the switch, so a refusal keeps the previous value.
    plat_video.fullscreen[index] = fullscreen;
    return true;
}

void PLAT_cursor_arrow()
{
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
}

void PLAT_cursor_show(bool shown)
{
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}
