// The background picture: "Resources/bitmaps/intro.png" (2048 x 2048 RGBA)
// read into the scratch buffer, run-length coded, and uploaded as the 16
// tiles of 512 x 512 at texture refs 397 to 412 (tile column tx, row ty at
// 397 + 4 ty + tx). The picture is read only while the pop-up type is -1.
// Owns one mutex, held for the whole load.
#pragma once

// Loads, codes and uploads the picture (see above). A missing picture is
// a fatal notice.
void OGL_back_tex_load();
// Does nothing; called before OGL_back_tex_load.
void OGL_back_tex_reset();
