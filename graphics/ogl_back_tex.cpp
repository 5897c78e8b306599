// The background picture's tiles.
#include "graphics/ogl_back_tex.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "core/hl_alert.h"
#include "core/thread_pool.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_frame.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/tex_obj.h"
#include "graphics/tex_rle.h"
#include "graphics/tex_utils.h"
#include "graphics/tman.h"

// Cuts one large picture into sixteen textures under a single lock. The pixels go through the
// shared scratch buffer into a local run-length code, and each tile is decoded from that and
// uploaded in turn. On the main thread the recorded frame is flushed before each upload; a worker
// binds the texture directly.
static std::mutex back_lock;   // held for the whole load

void OGL_back_tex_reset() {}

void OGL_back_tex_load()
{
    std::lock_guard<std::mutex> g(back_lock);
    std::vector<int32_t> coded;
    if (OGL_screen.popup_type == -1) {
        std::memset(TMAN_scratch_pixels, 0, static_cast<size_t>(TMAN_scratch_bytes));
        const std::string path = std::string("Resources/") + "bitmaps/" + "intro.png";
        TEX_image image;
        unsigned char* block = TMAN_scratch_pixels;
        if (!TEX_load_image_file(path, &block, TMAN_scratch_bytes, TEX_fmt_rgba, 2048, 0, 1, image))
            ZAZIZU_alert(0, "Trying to load a texture that you do not have!",
                         "This smacks of a mis-installed copy of Volnair!",
                         std::string("Get a new download from ") + TEX_maker_site + ". The missing file is", path,
                         t_quit, "OGL_back_tex", 154);
        TEX_rle_encode(image, TMAN_scratch_pixels, 2048, 2048, 512, coded);
    }
    // With a pop-up type other than -1 nothing was coded, so the call ends before it touches GL.
    if (coded.empty())
        return;
    FRAME_phase_restart();   // the next frame phase does not count the coding
    // Until the thread pool is ready, the caller counts as the main thread.
    const bool main = !THREAD_ready() || THREAD_is_main();
    if (main)
        ogl_set_state(OGL_2d_textured_blend);
    std::vector<uint32_t> tile(512 * 512);
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            const TMAN_ref ref = TMAN_ref_back_tiles + 4 * ty + tx;
            if (!TMAN_is_loaded(ref)) {
                TMAN_scratch_width = TMAN_scratch_height = 512;
                TMAN_load(4, ref, 0x602, 2, "scratch_array-t_tex_back (tile)");
            }
            if (main) {
                OGL_frame_flush();   // the upload runs now, after the frame's record
                TMAN_bind(ref, 0, 0);
            }
            else if (TEX_obj* obj = TMAN_get_obj(ref))
                glBindTexture(GL_TEXTURE_2D, obj->gl_name.load());
            // The start is a pixel index into the whole picture: ty 1, tx 2 gives 512 * 2050 =
            // 1049600, which is row 512, column 1024. 1536 is what remains of a 2048-pixel row
            // after the tile's 512.
            TEX_rle_decode(coded.data(), static_cast<int64_t>(coded.size()), 512 * (2048 * ty + tx), 1536, 512, 512,
                           tile.data());
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 512, 512, GL_RGBA, GL_UNSIGNED_BYTE, tile.data());
        }
}
