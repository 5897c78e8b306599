// The texture side of framework start-up.
#include "graphics/tex_startup.h"

#include "core/hl_alert.h"
#include "files/lang.h"
#include "files/vmap.h"
#include "graphics/color_table.h"
#include "graphics/tex_png.h"
#include "graphics/tman.h"
#include "resources/layout/atlas_layout.h"

// Loads the built-in textures and takes the interface colours out of swatch pixels painted in one
// of them. The interface image is decoded into the shared scratch buffer, its swatches are copied
// to the colour table, and the same pixels then become a texture, so nothing else may use that
// buffer in between. The mapping below outlives the function that opens it and is released by the
// close call.
static VMAP_file tex_interface_file;   // the interface image, mapped from decoding to the close

namespace {

// Needs RGBA rows exactly 512 pixels long without padding: column 3 of row 2 starts at byte (2 *
// 512 + 3) * 4 = 4108.
void tex_pixel_colour(const unsigned char* pixels, int column, int row, float rgb[3])
{
    const unsigned char* p = pixels + (static_cast<size_t>(row) * 512 + column) * 4;
    for (int c = 0; c < 3; ++c)
        rgb[c] = p[c] / 255.0f;
}

}  // namespace

void TEX_startup_manager()
{
    TMAN_init();
}

bool TEX_interface_colour(const unsigned char* pixels, int slot, float rgb[3])
{
    for (const images::swatch& s : images::interface_swatches)   // the pixels the generator paints
        if (s.slot == slot) {
            tex_pixel_colour(pixels, s.u, s.v, rgb);
            return true;
        }
    if (slot != COLOR_bevel_mean)
        return false;
    float a[3], b[3];
    // Both slots need a swatch of their own: the results go unchecked, and a or b would stay unset
    // without one.
    TEX_interface_colour(pixels, COLOR_list_text, a);
    TEX_interface_colour(pixels, COLOR_bevel_light, b);
    for (int c = 0; c < 3; ++c)
        rgb[c] = (a[c] + b[c]) / 2.0f;
    return true;
}

void TEX_startup_images()
{
    TMAN_load(4, TMAN_ref_map, 0x48242, 2, "RESOURCE:map.png");
    TMAN_load(4, TMAN_ref_background, 0x48241, 2, "RESOURCE:background.png");
    tex_interface_file.VMAP_map("RESOURCE:interface.png");
    TEX_image image;
    // A non-null block makes the reader write straight into the scratch buffer, so there is
    // nothing to free.
    unsigned char* block = TMAN_scratch_pixels;
    const bool ok = tex_interface_file.begin != nullptr &&
                    TEX_read_png("RESOURCE:interface.png", tex_interface_file, &block, TMAN_scratch_bytes,
                                 TEX_fmt_rgba, 0, 0, TEX_keep_format, 1, image) == 1;
    // The steps below use the pixels and sizes without another test, so they rely on this alert
    // not returning.
    if (!ok)
        ZAZIZU_alert(0, "I cannot open the graphics interface file!",
                     "It seems that you have moved this program out of the V-System folder!",
                     "NO! NO! Create a shortcut if you want, but do not move the Volnair application itself out of "
                     "the V-System folder that it came in!",
                     "Resources/bitmaps/", t_quit, "hl_init", 868);
    // The colours first: a load that makes the mipmaps itself shrinks the
    // scratch pixels in place.
    for (int slot = COLOR_first_untinted; slot <= COLOR_last_interface; ++slot) {
        float rgb[3];
        if (slot != COLOR_bevel_mean && TEX_interface_colour(TMAN_scratch_pixels, slot, rgb))
            COLOR_set(slot, rgb[0], rgb[1], rgb[2]);
    }
    float mean[3];
    TEX_interface_colour(TMAN_scratch_pixels, COLOR_bevel_mean, mean);
    COLOR_set(COLOR_bevel_mean, mean[0], mean[1], mean[2]);
    TMAN_scratch_width = image.width;
    TMAN_scratch_height = image.height;
    // Mipmaps for a layout drawn scaled down (TEX_obj::follow_layout_scale).
    TMAN_load(0, TMAN_ref_interface, 0x40262, 2, "scratch_array-interface");
}

void TEX_startup_close()
{
    tex_interface_file.VMAP_close();
}

void TEX_load_elements_image()
{
    static const char* const names[6] = {"English", "French", "German", "Russian", "Italian", "Spanish"};
    // Numbers outside 1 to 5 fall back to English: 2 picks elements_German.png, 7 picks
    // elements_English.png.
    const int lang = LANG_current >= 1 && LANG_current <= 5 ? LANG_current : 0;
    TMAN_load(4, TMAN_ref_elements, 0x48262, 2, std::string("RESOURCE:elements_") + names[lang] + ".png");
}
