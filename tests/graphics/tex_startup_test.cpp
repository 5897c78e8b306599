// The texture side of start-up under a real context: every built-in image
// loads, the interface image becomes texture 359 and gives the interface
// colours we drew, and no texture is reported missing.
#include "graphics/tex_startup.h"

#include <gtest/gtest.h>

#include <cmath>

#include "files/lang.h"
#include "graphics/color_table.h"
#include "graphics/tex_obj.h"
#include "graphics/tman.h"
#include "tests/support/core_runtime.h"
#include "tests/support/tex_fixture.h"
#include "tools/make-images/interface_layout.h"

namespace {

TEST(TexStartup, BuiltInImagesAndInterfaceColours)
{
    // Declared before the window so that the checks at the end cover the messages of the whole
    // start-up.
    core_log_capture log;
    TexTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    // Clears the manager first, so that the start-up calls below have to set it up themselves.
    TMAN_reset();
    TEX_startup_manager();
    TEX_startup_images();
    for (TMAN_ref ref : {TMAN_ref_grey, TMAN_ref_map, TMAN_ref_background, TMAN_ref_interface}) {
        ASSERT_TRUE(TMAN_is_loaded(ref)) << ref;
        // A texture whose file could not be loaded keeps its object with a byte_size of 0, so a
        // non-null object would not be proof enough.
        EXPECT_GT(TMAN_get_obj(ref)->byte_size, 0) << ref;
    }
    EXPECT_EQ(TMAN_get_obj(TMAN_ref_background)->upload_width, 1024);
    EXPECT_EQ(TMAN_get_obj(TMAN_ref_map)->upload_height, 1024);
    EXPECT_EQ(TMAN_scratch_width, 512);
    EXPECT_EQ(TMAN_scratch_height, 512);
    for (const images::swatch& s : images::interface_swatches) {
        EXPECT_FLOAT_EQ(COLOR_table.rgb[s.slot][0], s.r / 255.0f) << s.slot;
        EXPECT_FLOAT_EQ(COLOR_table.rgb[s.slot][1], s.g / 255.0f) << s.slot;
        EXPECT_FLOAT_EQ(COLOR_table.rgb[s.slot][2], s.b / 255.0f) << s.slot;
    }
    // Slot 44 has no swatch of its own to compare with here: it is checked as the mean of slots 40
    // and 43.
    for (int c = 0; c < 3; ++c)
        EXPECT_FLOAT_EQ(COLOR_table.rgb[44][c], (COLOR_table.rgb[40][c] + COLOR_table.rgb[43][c]) / 2.0f);
    TEX_startup_close();

    // The language is a global that the elements image is chosen by, so it is put back after the
    // loop for later tests.
    const int saved = LANG_current;
    for (int lang = 0; lang < 6; ++lang) {
        LANG_current = lang;
        TEX_load_elements_image();
        ASSERT_TRUE(TMAN_is_loaded(TMAN_ref_elements));
        // The name proves that the reload under the same ref replaced the previous language's
        // image.
        EXPECT_EQ(TMAN_get_obj(TMAN_ref_elements)->name_string(),
                  std::string("RESOURCE:elements_") + images::languages[lang] + ".png");
        EXPECT_EQ(TMAN_get_obj(TMAN_ref_elements)->upload_width, 1024);
    }
    LANG_current = saved;
    EXPECT_EQ(log.text().find("missing"), std::string::npos);
    EXPECT_EQ(log.text().find("WARNING"), std::string::npos) << log.text();
}

}  // namespace
