// The texture manager: the one place where texture names become GL
// textures. A table of texture objects indexed by TMAN_ref (manual refs
// 1-1242 chosen by callers, automatic refs from 1243 handed out by name),
// the grey texture 934 every texture without an image shows, the scratch
// pixel buffer that scratch_array textures are made from, the three
// missing-texture flags and the resolution factor. The table and the name
// map are under one lock, never held while a texture loads. Main thread.
#pragma once

#include <cstdint>
#include <string>

class TEX_obj;

using TMAN_ref = int32_t;

constexpr TMAN_ref TMAN_first_auto_ref = 1243;
// Fixed refs.
enum : TMAN_ref {
    TMAN_ref_interface = 359,
    TMAN_ref_font_regular = 360,
    TMAN_ref_font_bold = 361,
    TMAN_ref_elements = 362,
    TMAN_ref_map = 363,
    TMAN_ref_background = 364,
    TMAN_ref_font_scaled_regular = 365,   // the faces of a layout drawn scaled down
    TMAN_ref_font_scaled_bold = 366,
    TMAN_ref_movie = 379,
    TMAN_ref_back_tiles = 397,   // to 412
    TMAN_ref_grey = 934,         // also its GL texture name
};

// The scratch pixel buffer (16 MiB, 16-byte aligned; start-up sets it) and
// the size of the image a caller last put there. The same storage as the
// framework's scratch image.
extern unsigned char*& TMAN_scratch_pixels;
extern int& TMAN_scratch_width;
extern int& TMAN_scratch_height;
constexpr int64_t TMAN_scratch_bytes = 2048 * 2048 * 4;

// Seconds on the microsecond clock at the previous TMAN_load.
extern double TMAN_last_load_time;

// Makes the deletion queue and the 2 x 2 grey texture 934. Once, after the
// context, the capability record and the scratch pointer exist.
void TMAN_init();

// Loads `name` (a path, a "RESOURCE:" name, or a "scratch_array" name made
// from the scratch buffer) at `manual_ref`, or at an automatic ref for 0.
// Returns the ref, or 0 when nothing was made or a manual or scratch load
// failed (a failed automatic load keeps its ref and shows grey).
TMAN_ref TMAN_load(int missing_policy, TMAN_ref manual_ref, int flags, int load_time, const std::string& name);

// Binds the texture of `ref` on `unit` with environment `mode`; a ref with
// no texture object ends the program.
void TMAN_bind(TMAN_ref ref, int unit, int mode);
// Deletes the texture of a manual ref; an empty slot does nothing.
void TMAN_unload(TMAN_ref ref);
// Every texture takes the minifying filter the layout's scale asks for
// (TEX_obj::follow_layout_scale); after the scale changed.
void TMAN_follow_layout_scale();
// The object of a ref; null for none.
TEX_obj* TMAN_lookup(TMAN_ref ref);
TEX_obj* TMAN_get_obj(TMAN_ref ref);
bool TMAN_is_loaded(TMAN_ref ref);

// Missing-texture flags: raise (once), pending (raised, not yet
// acknowledged) and acknowledge (returns the previous acknowledgement).
void TMAN_missing_scenery_raise();
void TMAN_missing_aircraft_raise();
void TMAN_missing_other_raise();
bool TMAN_missing_scenery_pending();
bool TMAN_missing_aircraft_pending();
bool TMAN_missing_other_pending();
int TMAN_missing_scenery_ack();
int TMAN_missing_aircraft_ack();
int TMAN_missing_other_ack();

// The texture-resolution factor (1.0 at the full setting 5).
float TMAN_resolution_factor();

// Test hook: forgets every texture (deleting their objects) and the name
// map, and resets the flags, as a fresh manager.
void TMAN_reset();
