// Frames that would show the picture already on the screen are neither
// drawn nor presented. While the skip runs, each frame's GL calls are
// recorded (graphics/ogl_record) and hashed with the GL state they are drawn
// in (graphics/ogl_damage). The frame end runs the record and swaps when an
// event other than input came (PLAT_event_count), when part of the frame
// ran directly (OGL_frame_flush), or when the hash differs from the last
// frame shown. Otherwise the record is dropped and the caches go back to
// what GL holds. A frame that differs only in some drawings is drawn and
// copied only inside the boxes they cover. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/ogl_damage.h"

// Starts skipping from the next frame on, unless the environment variable
// VOLNAIR_FRAME_SKIP is "0" or the named variable "perf/kill_frame_skip" is
// non-zero: then every frame is drawn and presented as it comes.
void OGL_frame_skip_start();
// Stops skipping: the frame so far runs, and every later one goes to GL
// directly and is presented.
void OGL_frame_skip_stop();
// True while the skip runs.
bool OGL_frame_skipping();

// Ends recording for the rest of this frame: what was recorded runs now and
// the frame will be presented. Called before GL work that the record does
// not hold (texture uploads and deletions, state
// recovery, reads).
void OGL_frame_flush();

// The frame end's decision, its record run as it says: swap the whole frame,
// copy the boxes of OGL_frame_boxes to the screen, or show nothing.
enum class OGL_frame_shown { nothing, whole, boxes };
OGL_frame_shown OGL_frame_end();
// The picture on the screen is not what the frames drew (the window's size
// changed, a copy failed): the frame under way and the next two are
// presented whole. The GL driver takes a new window size only at the first
// drawing after a swap, so the frame under way may still draw into the
// old-sized buffer and the next may be the one that takes the new size; a
// driver may place that frame's first drawing by the old size (the software
// rasteriser does, by the size difference). The third is drawn into a
// buffer whose size held through the frame before.
void OGL_frame_show_whole();
// The boxes the last frame end drew when it said `boxes`.
const std::vector<OGL_box>& OGL_frame_boxes();
// After the swap or the drop: the next frame's recording starts.
void OGL_frame_begin();

// Frames presented and dropped so far (tests, benchmarks).
struct OGL_frame_counts {
    uint64_t presented = 0, dropped = 0;
    uint64_t parts = 0;   // of the presented: shown in boxes
};
OGL_frame_counts OGL_frame_counted();
