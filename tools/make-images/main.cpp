// make-images: draws every built-in image of the program and writes it as
// PNG into an output folder, from which the build embeds it:
//   interface.png             512 x 512  widget atlas and colour swatches
//   elements_<language>.png   1024 x 128 the wizard's word images, pills and panel
//   background.png            800 x 600  the window background
//   map.png                   504 x 756  three world maps of 36 x 18 cells
// Usage: make-images <bold font file> <output folder>
#include <cstdio>
#include <string>

#include "canvas.h"
#include "images.h"
#include "interface_layout.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-images <bold font file> <output folder>\n");
        return 2;
    }
    text_face bold(argv[1]);
    const std::string out = std::string(argv[2]) + "/";
    bool ok = write_png(draw_interface(), out + "interface.png");
    for (int lang = 0; lang < 6; ++lang)
        ok = write_png(draw_elements(bold, lang), out + "elements_" + images::languages[lang] + ".png") && ok;
    ok = write_png(draw_background(bold), out + "background.png") && ok;
    ok = write_png(draw_map(), out + "map.png") && ok;
    return ok ? 0 : 1;
}
