// Worker OpenGL contexts under a private Xvfb: a thread started with a
// shared context sees the main context's textures and the main thread sees
// its; a thread that gets none logs the failed step.
#include "graphics/ogl_worker.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/hl_options.h"
#include "core/thread_pool.h"
#include "graphics/ogl_caps.h"
#include "graphics/ogl_gl.h"
#include "platform/plat_window.h"
#include "tests/support/core_runtime.h"
#include "tests/support/gl_window.h"

namespace {

// A 2 x 1 RGBA texture of the given pixels, made on the current context.
GLuint make_texture(const std::vector<unsigned char>& rgba)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glFinish();   // the other context reads it next
    return name;
}

// The pixels of texture `name` on the current context; empty when the
// context does not know the name.
std::vector<unsigned char> texture_pixels(GLuint name)
{
    if (!glIsTexture(name))
        return {};
    std::vector<unsigned char> px(8);
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

const std::vector<unsigned char> main_pixels = {10, 20, 30, 255, 40, 50, 60, 255};
const std::vector<unsigned char> worker_pixels = {200, 100, 50, 255, 1, 2, 3, 4};

// What the worker thread saw and made.
struct worker_view {
    GLuint main_texture = 0;
    std::vector<unsigned char> seen;   // main_texture's pixels, read on the worker
    GLuint made = 0;                   // a texture the worker made
};

int worker_entry(void* p)
{
    auto* v = static_cast<worker_view*>(p);
    if (glGetString(GL_VERSION) == nullptr)
        return 2;   // no context current here
    v->seen = texture_pixels(v->main_texture);
    v->made = make_texture(worker_pixels);
    PLAT_gl_make_current(-1, -1);   // the context stays with window 0
    return 1;
}

// The thread layer with the GL hooks and threaded GL on; all undone after.
struct threaded_gl {
    threaded_gl()
    {
        CMD_options.clear();
        THREAD_init();
        OGL_install_thread_hooks();
        OGL_caps.threaded_avail = 1;
    }
    ~threaded_gl()
    {
        THREAD_shutdown();
        THREAD_gl = THREAD_gl_hooks{};
        OGL_caps.threaded_avail = 0;
    }
};

TEST(OglWorker, ThreadSharesTexturesWithTheMainContext)
{
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    core_log_capture log;
    threaded_gl layer;
    worker_view view;
    view.main_texture = make_texture(main_pixels);

    UTL_thread_handle h = nullptr, w = nullptr;
    int id = 0;
    THREAD_create(worker_entry, &view, &h, &id, &w, 1);
    EXPECT_EQ(UTL_thread_join(&h, &w), 1);

    EXPECT_EQ(view.seen, main_pixels) << "the worker reads the main context's texture";
    ASSERT_NE(view.made, 0u);
    // The main context is current again here and knows the worker's texture.
    EXPECT_EQ(texture_pixels(view.made), worker_pixels);
    EXPECT_EQ(texture_pixels(view.main_texture), main_pixels);
    EXPECT_EQ(OGL_caps.threaded_avail, 1) << "a context was had: threaded GL stays on";
    EXPECT_EQ(log.text().find("Could not"), std::string::npos) << log.text();
}

// Without a main window there is nothing to share with: 0, the step's line
// with the system's error number (none was set) and the platform's words.
TEST(OglWorker, NoMainWindowGivesNoContext)
{
    core_log_capture log;
    int result = -1;
    std::thread([&] { result = HL_make_worker_context(); }).join();
    EXPECT_EQ(result, 0);
    EXPECT_NE(log.text().find("Could not create/get compatible DC: 0\nOGL: worker OpenGL context: no main window\n"),
              std::string::npos)
        << log.text();
}

// A thread whose context cannot be made runs without one, and its creator
// switches threaded GL off for the rest of the run, with the notice.
TEST(OglWorker, ThreadWithoutAContextSwitchesThreadedGlOff)
{
    core_log_capture log;
    threaded_gl layer;
    static int fake_context;
    THREAD_gl.main_context = [] { return static_cast<void*>(&fake_context); };   // but no window
    UTL_thread_handle h = nullptr, w = nullptr;
    int id = 0;
    THREAD_create([](void*) { return glGetString(GL_VERSION) == nullptr ? 3 : 4; }, nullptr, &h, &id, &w, 1);
    EXPECT_EQ(UTL_thread_join(&h, &w), 3) << "no context is current on the thread";
    EXPECT_EQ(OGL_caps.threaded_avail, 0);
    const std::string text = log.text();
    EXPECT_EQ(core_count(text, "Could not create/get compatible DC: 0\n"), 1) << text;
    EXPECT_NE(text.find("There was a problem setting up OpenGL."), std::string::npos) << text;
}

}  // namespace
