// Preloaded into the real program by its tests (LD_PRELOAD): before SDL
// presents each of the first frames, saves the back buffer as
// $SWAP_CAPTURE_DIR/swap-<n>.rgba (n from 0): the width and the height as
// two native 32-bit words, then the rows bottom-up, 4 bytes a pixel. It
// sees what the user is shown, frame by frame, even frames that show for a
// moment only, such as the start-up progress screen. With SWAP_CAPTURE_LAST
// set as well, it also keeps the newest frame in memory and saves it as
// swap-last.rgba when the program ends through exit or a return from main:
// the frame shown just before a quit.
// SWAP_CAPTURE_ASK=PATH, with or without SWAP_CAPTURE_DIR, saves frames on
// request: when the file PATH exists before a swap, that frame is written
// as PATH.rgba (in the same form, whole once the name appears: it is
// renamed into place) and PATH is removed. A script asks for the frame on
// show by creating PATH and waiting for PATH.rgba. The program presents only
// frames that change the picture or follow an event, so a pending request
// also puts one event of no meaning (a user event) into SDL's queue when the
// program takes its events: the next frame is presented and answers it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using swap_fn = void (*)(void*);
using size_fn = void (*)(void*, int*, int*);
using get_fn = void (*)(unsigned, int*);
using buffer_fn = void (*)(unsigned);
using read_fn = void (*)(int, int, int, int, unsigned, unsigned, void*);

using poll_fn = int (*)(void*);
using push_fn = int (*)(void*);

constexpr int frames_kept = 16;
constexpr uint32_t sdl_user_event = 0x8000;   // SDL_USEREVENT

// SDL's event record: its type first, 56 bytes in all.
union sdl_event {
    uint32_t type;
    unsigned char bytes[56];
};

bool request_pushed = false;   // the event for the pending request is queued
constexpr unsigned gl_back = 0x0405, gl_read_buffer = 0x0C02, gl_rgba = 0x1908, gl_unsigned_byte = 0x1401;

template <typename F>
F entry(void* handle, const char* name)
{
    return reinterpret_cast<F>(dlsym(handle, name));
}

// The back buffer's size and pixels; false when GL cannot be reached.
bool read_back_buffer(void* window, int32_t size[2], std::vector<unsigned char>& px)
{
    const auto drawable = entry<size_fn>(RTLD_DEFAULT, "SDL_GL_GetDrawableSize");
    const auto get = entry<get_fn>(RTLD_DEFAULT, "glGetIntegerv");
    const auto set_read = entry<buffer_fn>(RTLD_DEFAULT, "glReadBuffer");
    const auto read = entry<read_fn>(RTLD_DEFAULT, "glReadPixels");
    if (!drawable || !get || !set_read || !read)
        return false;
    drawable(window, &size[0], &size[1]);
    if (size[0] <= 0 || size[1] <= 0)
        return false;
    px.resize(static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]) * 4);
    int was = 0;
    get(gl_read_buffer, &was);
    set_read(gl_back);
    read(0, 0, size[0], size[1], gl_rgba, gl_unsigned_byte, px.data());
    set_read(static_cast<unsigned>(was));
    return true;
}

void write_frame(const std::string& path, const int32_t size[2], const std::vector<unsigned char>& px)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(size, sizeof(int32_t), 2, f);
        std::fwrite(px.data(), px.size(), 1, f);
        std::fclose(f);
    }
}

// The newest frame, written out when the process ends.
struct last_frame {
    std::string path;
    int32_t size[2] = {0, 0};
    std::vector<unsigned char> px;
    ~last_frame()
    {
        if (!path.empty() && !px.empty())
            write_frame(path, size, px);
    }
};

// Answers a pending request of SWAP_CAPTURE_ASK, if any.
void answer_request(void* window)
{
    static const char* ask = std::getenv("SWAP_CAPTURE_ASK");
    if (ask == nullptr || ::access(ask, F_OK) != 0)
        return;
    request_pushed = false;
    int32_t size[2] = {0, 0};
    std::vector<unsigned char> px;
    if (read_back_buffer(window, size, px)) {
        const std::string path = std::string(ask) + ".rgba";
        write_frame(path + ".part", size, px);
        std::rename((path + ".part").c_str(), path.c_str());
    }
    std::remove(ask);
}

// A pending request, not yet announced, makes an event for the program.
void announce_request()
{
    static const char* ask = std::getenv("SWAP_CAPTURE_ASK");
    static const auto push = entry<push_fn>(RTLD_DEFAULT, "SDL_PushEvent");
    if (request_pushed || ask == nullptr || push == nullptr || ::access(ask, F_OK) != 0)
        return;
    request_pushed = true;
    sdl_event e{};
    e.type = sdl_user_event;
    push(&e);
}

}  // namespace

extern "C" int SDL_PollEvent(void* event)
{
    static const auto next = entry<poll_fn>(RTLD_NEXT, "SDL_PollEvent");
    announce_request();
    return next ? next(event) : 0;
}

extern "C" void SDL_GL_SwapWindow(void* window)
{
    static const auto next = entry<swap_fn>(RTLD_NEXT, "SDL_GL_SwapWindow");
    static int count = 0;
    static last_frame last;
    const char* dir = std::getenv("SWAP_CAPTURE_DIR");
    if (dir != nullptr && count < frames_kept) {
        int32_t size[2] = {0, 0};
        std::vector<unsigned char> px;
        if (read_back_buffer(window, size, px))
            write_frame(std::string(dir) + "/swap-" + std::to_string(count) + ".rgba", size, px);
        ++count;
    }
    if (dir != nullptr && std::getenv("SWAP_CAPTURE_LAST") != nullptr &&
        read_back_buffer(window, last.size, last.px))
        last.path = std::string(dir) + "/swap-last.rgba";
    answer_request(window);
    if (next)
        next(window);
}
