// The still layer: the bottom of the window's picture (an opaque quad over
// the whole window and whatever is drawn on it before anything that
// moves), drawn by its owner once, copied from the back buffer into a
// texture, and on later frames drawn back from it as one quad, pixel for
// pixel. The owner names the layer's picture by a key: a hash of
// everything its pixels follow (textures' uploads, colours, colour rules)
// besides the window's size, which the layer checks itself. Used only
// while the frame skip runs (its off switches turn this off too), and not
// when VOLNAIR_BACK_LAYER is "0", a multisampled window, a pop-up's origin
// or a colour buffer of fewer than 8 bits a channel would make the copy
// differ. Main thread, main context.
#pragma once

#include <cstdint>

// True when the layer kept under `key` for this window's size was drawn
// now. False: the owner draws the layer itself and then calls
// OGL_layer_keep with the same key.
bool OGL_layer_show(uint64_t key);
// Keeps the back buffer, as drawn so far in this frame, as the layer of
// `key`. The rest of the frame goes to GL directly (OGL_frame_flush).
void OGL_layer_keep(uint64_t key);

// The kept picture is not shown again: after GL state recovery.
void OGL_layer_stale();
// A new context: the texture belonged to the old one and is not deleted.
void OGL_layer_forget();

// Layer pictures kept so far (tests, benchmarks).
uint64_t OGL_layer_kept_count();
