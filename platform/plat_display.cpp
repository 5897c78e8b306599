// Displays and display modes over SDL2, or over a test's fake list.
#include "platform/plat_display.h"

#include <algorithm>

#include "platform/plat_video_local.h"

// Answers questions about displays and switches their modes from one of two sources: a list
// supplied by a test, which is looked at first, or SDL. On the fake path, a switch or a restore
// changes `current`, which the queries then read back. On the SDL path, the chosen mode is
// recorded in the shared `plat_video` state and pushed to a full-screen window if one shows on
// that display. The static state has no lock, so calls must come from one thread.
static struct {
    std::vector<PLAT_fake_display>* fake = nullptr;   // a test's display list, or null
    std::vector<PLAT_display_mode> current;           // the fake's current mode per display
    int switches = 0;                                 // switches the fake was asked for
} plat_display;

static PLAT_display_mode plat_mode_of(const SDL_DisplayMode& m)
{
    PLAT_display_mode out;
    out.width = m.w;
    out.height = m.h;
    // Counts the bits that carry colour, not the storage size: SDL's XRGB8888 fills 32 bits per
    // pixel but gives 24 here, while ARGB8888 gives 32.
    out.bits = int(SDL_BITSPERPIXEL(m.format));
    out.refresh = m.refresh_rate;
    return out;
}

// Needs a fake list to be set, since `fake` is dereferenced unchecked. The result points into the
// test's own vector.
static PLAT_fake_display* plat_fake_at(int index)
{
    if (index < 0 || index >= int(plat_display.fake->size()))
        return nullptr;
    return &(*plat_display.fake)[size_t(index)];
}

// Mode `i` of the system's list for display `index`; false when there is none.
static bool plat_sdl_mode(int index, int i, SDL_DisplayMode& m)
{
    // The order matters: PLAT_display_count gives 0 while the video system is not owned, which
    // ends the chain before SDL is asked for a mode.
    return index >= 0 && index < PLAT_display_count() && i >= 0 && i < SDL_GetNumDisplayModes(index) &&
           SDL_GetDisplayMode(index, i, &m) == 0;
}

int PLAT_display_count()
{
    // Tested before ownership of the video system, so a fake list works with no SDL video running.
    if (plat_display.fake)
        return int(plat_display.fake->size());
    if (!plat_video_owned())
        return 0;
    // SDL reports failure as a negative number; it becomes 0, so every index fails the callers'
    // range checks.
    return std::max(0, SDL_GetNumVideoDisplays());
}

bool PLAT_display_current(int index, int* left, int* top, PLAT_display_mode& mode)
{
    if (plat_display.fake) {
        const PLAT_fake_display* d = plat_fake_at(index);
        if (d == nullptr)
            return false;
        // The corner pointers may each be null; `mode` is a reference and gets filled on every
        // success.
        if (left)
            *left = d->left;
        if (top)
            *top = d->top;
        mode = plat_display.current[size_t(index)];
        return true;
    }
    if (index < 0 || index >= PLAT_display_count())
        return false;
    SDL_Rect r;
    SDL_DisplayMode m;
    // Both queries finish before an output is written, so a failure of the second cannot leave a
    // corner without its mode.
    if (SDL_GetDisplayBounds(index, &r) != 0 || SDL_GetCurrentDisplayMode(index, &m) != 0)
        return plat_video_fail("display mode");
    if (left)
        *left = r.x;
    if (top)
        *top = r.y;
    mode = plat_mode_of(m);
    return true;
}

// The fake display's usable part as it was given, or its current mode. As
// the system's, it is cut to the display: empty where it lies on another.
static SDL_Rect plat_fake_usable(int index, const PLAT_fake_display& d)
{
    // The current mode, not the desktop one, sets the size, so the usable part follows a switch.
    const PLAT_display_mode& m = plat_display.current[size_t(index)];
    const SDL_Rect whole{d.left, d.top, m.width, m.height};
    if (d.usable_width <= 0 || d.usable_height <= 0)
        return whole;
    // Moves the corner from display to desktop coordinates. A 1920 x 1080 display at left 1920,
    // top 0 with usable_y 30 and a usable size of 1920 x 1080 gives y 30 to 1110, which the cut
    // below shortens to a height of 1050.
    const SDL_Rect given{d.left + d.usable_x, d.top + d.usable_y, d.usable_width, d.usable_height};
    SDL_Rect usable{};
    // Without an overlap the result is an all-zero rectangle, so the reported corner is 0, 0 and
    // not the display's own.
    return SDL_IntersectRect(&given, &whole, &usable) ? usable : SDL_Rect{};
}

bool PLAT_display_usable(int index, int* left, int* top, int* width, int* height)
{
    SDL_Rect r;
    if (plat_display.fake) {
        const PLAT_fake_display* d = plat_fake_at(index);
        if (d == nullptr)
            return false;
        r = plat_fake_usable(index, *d);
    } else {
        if (index < 0 || index >= PLAT_display_count())
            return false;
        if (SDL_GetDisplayUsableBounds(index, &r) != 0)
            return plat_video_fail("usable bounds");
    }
    if (left)
        *left = r.x;
    if (top)
        *top = r.y;
    if (width)
        *width = r.w;
    if (height)
        *height = r.h;
    return true;
}

bool PLAT_display_mode_at(int index, int i, PLAT_display_mode& mode)
{
    if (plat_display.fake) {
        const PLAT_fake_display* d = plat_fake_at(index);
        if (d == nullptr || i < 0 || i >= int(d->modes.size()))
            return false;
        mode = d->modes[size_t(i)];
        return true;
    }
    SDL_DisplayMode m;
    if (!plat_sdl_mode(index, i, m))
        return false;
    mode = plat_mode_of(m);
    return true;
}

// The full-screen window showing on `index`, or -1.
static int plat_fullscreen_window_on(int index)
{
    // Of the two window slots the lower one wins if both are full screen on the same display.
    for (int w = 0; w < 2; ++w)
        if (plat_video.window[w] && plat_video.fullscreen[w] &&
            SDL_GetWindowDisplayIndex(plat_video.window[w]) == index)
            return w;
    return -1;
}

bool PLAT_display_set_mode(int index, int i)
{
    if (plat_display.fake) {
        const PLAT_fake_display* d = plat_fake_at(index);
        if (d == nullptr || i < 0 || i >= int(d->modes.size()))
            return false;
        // Counted after the range check but before the refusal: a refused mode adds one, an index
        // outside the list adds nothing.
        ++plat_display.switches;
        if (std::find(d->refused.begin(), d->refused.end(), i) != d->refused.end())
            return false;
        plat_display.current[size_t(index)] = d->modes[size_t(i)];
        return true;
    }
    SDL_DisplayMode m;
    if (!plat_keeps_wanted(index) || !plat_sdl_mode(index, i, m))
        return false;
    const int w = plat_fullscreen_window_on(index);
    // The window is switched before the mode is recorded, so a refusal leaves the former wanted
    // mode standing. With no full-screen window here, the mode is just recorded.
    if (w >= 0 && SDL_SetWindowDisplayMode(plat_video.window[w], &m) != 0)
        return plat_video_fail("display mode");
    plat_video.wanted[index] = m;
    plat_video.has_wanted[index] = true;
    return true;
}

void PLAT_display_restore(int index)
{
    if (plat_display.fake) {
        if (const PLAT_fake_display* d = plat_fake_at(index))
            plat_display.current[size_t(index)] = d->desktop;
        return;
    }
    if (!plat_keeps_wanted(index))
        return;
    // Forgotten first, whatever SDL answers below: the wanted mode is gone even if the window
    // could not be put back.
    plat_video.has_wanted[index] = false;
    const int w = plat_fullscreen_window_on(index);
    SDL_DisplayMode desktop;
    if (w >= 0 && SDL_GetDesktopDisplayMode(index, &desktop) == 0)
        SDL_SetWindowDisplayMode(plat_video.window[w], &desktop);
}

void PLAT_fake_displays(std::vector<PLAT_fake_display>* list)
{
    // The pointer is kept, not a copy of the list, so the list must outlive its use here. It must
    // not grow meanwhile either, as `current` gets one entry per display now and is indexed
    // without a check of its own.
    plat_display.fake = list;
    plat_display.switches = 0;
    plat_display.current.clear();
    if (list)
        for (const PLAT_fake_display& d : *list)
            plat_display.current.push_back(d.desktop);
}

int PLAT_fake_display_switches()
{
    return plat_display.switches;
}
