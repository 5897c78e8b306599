// The texture side of framework start-up: the texture manager, the built-in
// map and background images, the interface image decoded into the scratch
// buffer (texture 359) with the interface colours taken from its pixels,
// and the per-language wizard image of the entry point. Owns the interface
// image's mapping from its decoding until TEX_startup_close. Main thread,
// once, in this order.
#pragma once

// The texture manager (after the window, detection and the scratch pointer).
void TEX_startup_manager();
// The map and background images, then the interface image: decoded into
// the scratch buffer, made texture 359, and its swatch pixels set into
// colour slots 39 to 52. A missing or broken interface image ends the
// program.
void TEX_startup_images();
// Closes the interface image's mapping.
void TEX_startup_close();
// The wizard image of the current language at texture 362.
void TEX_load_elements_image();

// The colour of slot `slot` as start-up takes it from a decoded 512-wide
// RGBA image whose rows lie bottom-up in `pixels`; false for a slot the
// interface image does not set. Slot 44 is the mean of 40 and 43.
bool TEX_interface_colour(const unsigned char* pixels, int slot, float rgb[3]);
