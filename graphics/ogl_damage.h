// Where two recorded frames differ. A frame's record is read as a list of
// drawings (each begin-end run, quad array and clear), each with a hash of
// its own words and of the GL state it is drawn in (for a clear: its colour
// and the scissor; the scissor box counts only while the test is on), and
// the box of window pixels it can touch; the frame skip compares frames by
// the hash of this list (OGL_drawings_hash). The two lists are paired in order, drawings that hash
// alike with each other; the others mark their boxes as changed. Drawings
// that hash alike paint alike, so a pixel outside every changed box is
// painted by the same drawings in the same order in both frames. Redrawing
// the whole record clipped to the changed boxes gives, inside them, the
// pixels a whole redraw gives. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Window pixels [x0, x1) x [y0, y1), y counted up from the bottom as GL does.
struct OGL_box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long area() const { return empty() ? 0 : long(x1 - x0) * (y1 - y0); }
    bool meets(const OGL_box& o) const
    {
        return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
};
OGL_box OGL_box_union(const OGL_box& a, const OGL_box& b);
OGL_box OGL_box_meet(const OGL_box& a, const OGL_box& b);

// Each step is a bijection of the hash for a given word and of the word for
// a given hash, so a single changed word always changes the result.
inline uint64_t OGL_hash_step(uint64_t hash, uint32_t word)
{
    return ((hash << 5 | hash >> 59) ^ word) * 0x9E3779B97F4A7C15ull;
}

struct OGL_drawing {
    uint64_t hash = 0;   // of its words and the state it is drawn in
    OGL_box box;         // every pixel the drawing can touch, inside the window
};

// One hash of the drawings, in order: equal for records that paint alike
// from the state each starts in.
uint64_t OGL_drawings_hash(const std::vector<OGL_drawing>& drawings);

// GL's state where a record starts: what places its vertices and clips it.
struct OGL_view_state {
    unsigned matrix_mode = 0x1700;   // GL_MODELVIEW
    float projection[16], modelview[16];
    int viewport[4];
    bool scissor_on = false;
    int scissor[4];
};
// Read from GL now.
OGL_view_state OGL_damage_gl_state();

// The GL state records have set since a known start, slot by slot (a switch,
// the colour, a unit's binding, a matrix, ...), each as a hash of the words
// that set it last; slots never set hold what GL held at the start. Two
// drawings with equal slots are drawn in the same state.
struct OGL_state_slots {
    std::vector<std::pair<uint64_t, uint64_t>> slots;   // (slot, value)
    uint64_t hash = 0;                                  // of all slots, in any order

    void set(uint64_t slot, uint64_t value);
    uint64_t get(uint64_t slot) const;   // 0 when never set
    uint64_t part(uint64_t slot) const;  // the slot's share of `hash`; 0 when never set
};

// The drawings of `count` recorded words run from `start`, in order, into
// `out` (emptied first); `window` bounds every box. `state` holds the slots
// at the record's start and is moved to its end; `end`, when given, gets
// the view the record leaves. False when the words cannot be read (then
// `out`, `state` and `end` are of no use).
bool OGL_damage_scan(const uint32_t* words, size_t count, const OGL_view_state& start, const OGL_box& window,
                     OGL_state_slots& state, std::vector<OGL_drawing>& out, OGL_view_state* end = nullptr);

// The boxes where the picture of `now` differs from that of `was`, merged
// into a few, into `boxes`: the boxes of drawings left unpaired. False when
// the boxes cover half the window or more: the whole window is better drawn.
// True with no boxes when no drawing changed.
bool OGL_damage_boxes(const std::vector<OGL_drawing>& was, const std::vector<OGL_drawing>& now,
                      const OGL_box& window, std::vector<OGL_box>& boxes);

// Runs the recorded words (scanned into `drawings`) drawing only inside
// `box`: the record's own scissor is met with the box, and drawings whose
// boxes miss it are left out (their state words still run). GL's state
// afterwards is the one a whole run leaves, the scissor included.
void OGL_damage_run_inside(const uint32_t* words, size_t count, const std::vector<OGL_drawing>& drawings,
                           const OGL_box& box);
