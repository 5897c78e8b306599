// Where two recorded frames differ, and a record run inside one box.
#include "graphics/ogl_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/ogl_gl.h"
#include "graphics/ogl_record.h"

OGL_box OGL_box_union(const OGL_box& a, const OGL_box& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

OGL_box OGL_box_meet(const OGL_box& a, const OGL_box& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

uint64_t OGL_drawings_hash(const std::vector<OGL_drawing>& drawings)
{
    uint64_t h = OGL_hash_step(0x243F6A8885A308D3ull, uint32_t(drawings.size()));
    for (const OGL_drawing& d : drawings)
        h = OGL_hash_step(OGL_hash_step(h, uint32_t(d.hash)), uint32_t(d.hash >> 32));
    return h;
}

OGL_view_state OGL_damage_gl_state()
{
    OGL_view_state s;
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    s.matrix_mode = unsigned(mode);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    s.scissor_on = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissor);
    return s;
}

static uint64_t slot_entry(uint64_t slot, uint64_t value)
{
    return OGL_hash_step(OGL_hash_step(slot, uint32_t(value)), uint32_t(value >> 32));
}

void OGL_state_slots::set(uint64_t slot, uint64_t value)
{
    const uint64_t entry = slot_entry(slot, value);
    for (auto& s : slots)
        if (s.first == slot) {
            hash ^= slot_entry(slot, s.second) ^ entry;
            s.second = value;
            return;
        }
    slots.emplace_back(slot, value);
    hash ^= entry;
}

uint64_t OGL_state_slots::part(uint64_t slot) const
{
    const uint64_t value = get(slot);
    return value != 0 ? slot_entry(slot, value) : 0;
}

uint64_t OGL_state_slots::get(uint64_t slot) const
{
    for (const auto& s : slots)
        if (s.first == slot)
            return s.second;
    return 0;
}

namespace {

// A drawing's pixels reach this far past its vertices' box (rasterising
// rules, lines, texture filtering at the edges).
constexpr int margin = 2;

// A hash of words, mixed as the frame's hash is.
struct hash_words {
    uint64_t h = 0x243F6A8885A308D3ull;

    void mix(uint32_t w) { h = OGL_hash_step(h, w); }
    void mix(const uint32_t* w, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            mix(w[i]);
    }
};

uint64_t hash_of(const uint32_t* w, size_t n)
{
    hash_words h;
    h.mix(w, n);
    return h.h;
}

OGL_box scissor_box(const int s[4])
{
    return {s[0], s[1], s[0] + s[2], s[1] + s[3]};
}

// The state slots: a kind, with the texture unit or the matrix for those
// that have one (the unit or matrix as last set; ~0 while never set).
enum slot_kind : uint64_t {
    slot_switch = 1, slot_unit, slot_depth_mask, slot_color, slot_clear_color, slot_scissor, slot_viewport,
    slot_binding, slot_tex_env, slot_matrix_mode, slot_matrix,
};
constexpr uint64_t never_set = ~uint64_t(0);

uint64_t slot_key(uint64_t kind, uint32_t which = 0, uint64_t of = 0)
{
    return OGL_hash_step(OGL_hash_step(OGL_hash_step(kind, which), uint32_t(of)), uint32_t(of >> 32));
}

bool per_unit_switch(uint32_t cap)
{
    return cap == GL_TEXTURE_1D || cap == GL_TEXTURE_2D || cap == GL_TEXTURE_3D || cap == GL_TEXTURE_CUBE_MAP ||
           (cap >= GL_TEXTURE_GEN_S && cap <= GL_TEXTURE_GEN_Q);
}

// A box of points, empty until the first.
struct span {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;

    void add(float x, float y)
    {
        x0 = any ? std::min(x0, x) : x;
        x1 = any ? std::max(x1, x) : x;
        y0 = any ? std::min(y0, y) : y;
        y1 = any ? std::max(y1, y) : y;
        any = true;
    }
};

// Reads the record, keeping the state slots and the view that places
// vertices in the window. Every op is read through its entry in OGL_op_table.
struct scanner {
    OGL_view_state view;
    OGL_box window;
    OGL_state_slots& state;
    std::vector<OGL_drawing>& out;
    float to_clip[16];   // projection x modelview
    GLenum matrix_mode = GL_MODELVIEW;

    // The drawing under way: its box in the window so far, and the box of
    // its vertices under the current view, not yet placed in the window.
    hash_words item;
    span placed, given;
    bool lost = false;

    scanner(const OGL_view_state& start, const OGL_box& w, OGL_state_slots& st, std::vector<OGL_drawing>& o)
        : view(start), window(w), state(st), out(o), matrix_mode(start.matrix_mode)
    {
        combine();
    }

    void combine()
    {
        const float* p = view.projection;
        const float* m = view.modelview;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                float v = 0;
                for (int k = 0; k < 4; ++k)
                    v += p[k * 4 + r] * m[c * 4 + k];
                to_clip[c * 4 + r] = v;
            }
    }

    uint64_t unit() const
    {
        const uint64_t k = slot_key(slot_unit);
        return state.get(k) ? state.get(k) : never_set;
    }

    // The slot a state op of this kind, with these arguments, sets.
    uint64_t slot_of(OGL_op_slot kind, const uint32_t* args) const
    {
        using S = OGL_op_slot;
        switch (kind) {
        case S::switch_cap: return slot_key(slot_switch, args[0], per_unit_switch(args[0]) ? unit() : 0);
        case S::unit: return slot_key(slot_unit);
        case S::depth_mask: return slot_key(slot_depth_mask);
        case S::color: return slot_key(slot_color);
        case S::clear_color: return slot_key(slot_clear_color);
        case S::scissor: return slot_key(slot_scissor);
        case S::viewport: return slot_key(slot_viewport);
        case S::binding: return slot_key(slot_binding, args[0], unit());
        case S::tex_env: return slot_key(slot_tex_env, args[0], unit());
        case S::matrix_mode: return slot_key(slot_matrix_mode);
        case S::matrix:
        case S::none: break;
        }
        const uint64_t k = state.get(slot_key(slot_matrix_mode));
        return slot_key(slot_matrix, 0, k ? k : never_set);
    }

    // The state a drawing is drawn in: the scissor box counts only while
    // the scissor test is on.
    uint64_t drawing_state() const
    {
        return view.scissor_on ? state.hash : state.hash ^ state.part(slot_key(slot_scissor));
    }

    // A drawing starts in the state `in`, which it is drawn in.
    void start(uint32_t op, uint64_t in)
    {
        item = hash_words{};
        item.mix(uint32_t(in));
        item.mix(uint32_t(in >> 32));
        item.mix(op);
        placed = given = span{};
        lost = false;
    }

    // The state a clear fills in: its colour and the scissor, nothing else
    // (the colour, textures and matrices of the drawings are not its).
    uint64_t clear_state() const
    {
        hash_words h;
        const uint64_t box = slot_key(slot_scissor);
        for (uint64_t k : {slot_key(slot_clear_color), slot_key(slot_switch, GL_SCISSOR_TEST), box}) {
            const uint64_t v = k != box || view.scissor_on ? state.get(k) : 0;
            h.mix(uint32_t(v));
            h.mix(uint32_t(v >> 32));
        }
        return h.h;
    }

    // A vertex: its box under the view is placed in the window by its
    // corners (settle), since the view maps a box onto a convex quadrilateral
    // while w stays positive, which the corners show.
    void vertex(float x, float y)
    {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            lost = true;
            return;
        }
        given.add(x, y);
    }

    void settle()
    {
        if (!given.any)
            return;
        const span g = given;
        given = span{};
        point(g.x0, g.y0);
        point(g.x1, g.y0);
        point(g.x0, g.y1);
        point(g.x1, g.y1);
    }

    void point(float x, float y)
    {
        const float* c = to_clip;
        const float cx = c[0] * x + c[4] * y + c[12], cy = c[1] * x + c[5] * y + c[13];
        const float cw = c[3] * x + c[7] * y + c[15];
        const int* vp = view.viewport;
        const float wx = float(vp[0]) + (cx / cw + 1.0f) * 0.5f * float(vp[2]);
        const float wy = float(vp[1]) + (cy / cw + 1.0f) * 0.5f * float(vp[3]);
        if (!(cw > 1e-6f) || !std::isfinite(wx) || !std::isfinite(wy)) {
            lost = true;
            return;
        }
        placed.add(wx, wy);
    }

    void finish()
    {
        settle();
        OGL_box b;
        if (lost) {
            b = window;
        } else if (placed.any) {
            // Clamped before the conversion: a vertex far outside the window is still only the window.
            const auto lo = [](float v, int low, int high) { return int(std::floor(std::clamp(v, float(low), float(high)))); };
            const auto hi = [](float v, int low, int high) { return int(std::ceil(std::clamp(v, float(low), float(high)))); };
            const span& p = placed;
            b = {lo(p.x0 - margin, window.x0, window.x1), lo(p.y0 - margin, window.y0, window.y1),
                 hi(p.x1 + margin, window.x0, window.x1), hi(p.y1 + margin, window.y0, window.y1)};
        }
        out.push_back({item.h, b});
    }

    // A state op's effect on the view that places vertices.
    void view_op(OGL_op_view kind, uint32_t op, const uint32_t* args)
    {
        using V = OGL_op_view;
        float* m = matrix_mode == GL_PROJECTION ? view.projection : matrix_mode == GL_MODELVIEW ? view.modelview : nullptr;
        static const float one[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        switch (kind) {
        case V::switch_cap:
            if (args[0] == GL_SCISSOR_TEST)
                view.scissor_on = op == OGL_op_enable;
            break;
        case V::scissor:
        case V::viewport:
            for (int i = 0; i < 4; ++i)
                (kind == V::scissor ? view.scissor : view.viewport)[i] = int(args[i]);
            break;
        case V::matrix_mode: matrix_mode = args[0]; break;
        case V::identity:
        case V::matrix:
            if (m) {
                std::memcpy(m, kind == V::identity ? one : reinterpret_cast<const float*>(args), sizeof one);
                combine();
            }
            break;
        case V::none: break;
        }
    }

    // The drawing op at `at` (`args` = at + 1, `n` words in all); false when
    // it does not belong where it stands.
    bool draw_op(OGL_op_part part, const uint32_t* at, size_t n, bool& in_item)
    {
        using P = OGL_op_part;
        const uint32_t* args = at + 1;
        const bool alone = part == P::opens || part == P::array || part == P::fills;
        if (alone ? in_item : !in_item)
            return false;
        switch (part) {
        case P::opens:
            start(at[0], drawing_state());
            item.mix(args, n - 1);
            in_item = true;
            break;
        case P::inside:
        case P::vertex:
            item.mix(args, n - 1);
            if (part == P::vertex)
                vertex(number_at(args, 0), number_at(args, 1));
            break;
        case P::closes:
            item.mix(at[0]);
            finish();
            in_item = false;
            break;
        case P::array: {
            start(at[0], drawing_state());
            item.mix(args, n - 1);
            const float* v = reinterpret_cast<const float*>(args + 1);
            for (size_t i = 0; i + 3 < n - 2; i += 4)
                vertex(v[i + 2], v[i + 3]);
            finish();
            break;
        }
        case P::fills:
            start(at[0], clear_state());
            item.mix(args, n - 1);
            out.push_back({item.h, view.scissor_on ? OGL_box_meet(scissor_box(view.scissor), window) : window});
            break;
        case P::none: break;
        }
        return true;
    }

    static float number_at(const uint32_t* a, int i)
    {
        float v;
        std::memcpy(&v, a + i, sizeof v);
        return v;
    }

    bool run(const uint32_t* words, size_t count);
};

bool scanner::run(const uint32_t* at, size_t count)
{
    const uint32_t* end = at + count;
    bool in_item = false;
    while (at < end) {
        const size_t n = OGL_record_op_words(at, size_t(end - at));
        if (n == 0)
            return false;
        const OGL_op_info& op = OGL_op_table[at[0]];
        if (op.part != OGL_op_part::none) {
            if (!draw_op(op.part, at, n, in_item))
                return false;
        } else {
            // A colour set inside a drawing is the drawing's and holds for what follows.
            if (in_item)
                item.mix(at, n);
            if (op.sets_state())
                state.set(slot_of(op.slot, at + 1), hash_of(at, n));
            if (op.moves_view()) {
                settle();   // the vertices so far are placed by the view they were given in
                view_op(op.view, at[0], at + 1);
            }
        }
        at += n;
    }
    return !in_item;
}

// Merges boxes whose union costs little more than the two apart; a redraw
// of the record per box is dearer than a few more pixels.
void merge_boxes(std::vector<OGL_box>& boxes)
{
    constexpr long slack = 8192;
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < boxes.size() && !merged; ++i)
            for (size_t j = i + 1; j < boxes.size() && !merged; ++j) {
                const OGL_box u = OGL_box_union(boxes[i], boxes[j]);
                if (u.area() <= boxes[i].area() + boxes[j].area() + slack) {
                    boxes[i] = u;
                    boxes.erase(boxes.begin() + long(j));
                    merged = true;
                }
            }
    }
}

}  // namespace

bool OGL_damage_scan(const uint32_t* words, size_t count, const OGL_view_state& start, const OGL_box& window,
                     OGL_state_slots& state, std::vector<OGL_drawing>& out, OGL_view_state* end)
{
    out.clear();
    scanner s(start, window, state, out);
    const bool read = s.run(words, count);
    if (end != nullptr) {
        *end = s.view;
        end->matrix_mode = s.matrix_mode;
    }
    return read;
}

bool OGL_damage_boxes(const std::vector<OGL_drawing>& was, const std::vector<OGL_drawing>& now,
                      const OGL_box& window, std::vector<OGL_box>& boxes)
{
    constexpr size_t look_ahead = 8, most_boxes = 6;
    boxes.clear();
    const auto mark = [&boxes](const OGL_drawing& d) {
        if (!d.box.empty())
            boxes.push_back(d.box);
    };
    // Pairs in order; past a drawing that differs, a few drawings ahead
    // are looked at for where the two lists meet again.
    size_t i = 0, j = 0;
    while (i < was.size() && j < now.size()) {
        if (was[i].hash == now[j].hash) {
            ++i, ++j;
            continue;
        }
        size_t skip_was = 0, skip_now = 0;
        for (size_t d = 1; d <= look_ahead && !skip_was && !skip_now; ++d) {
            if (i + d < was.size() && was[i + d].hash == now[j].hash)
                skip_was = d;
            else if (j + d < now.size() && now[j + d].hash == was[i].hash)
                skip_now = d;
        }
        if (!skip_was && !skip_now)
            skip_was = skip_now = 1;
        for (; skip_was; --skip_was)
            mark(was[i++]);
        for (; skip_now; --skip_now)
            mark(now[j++]);
    }
    for (; i < was.size(); ++i)
        mark(was[i]);
    for (; j < now.size(); ++j)
        mark(now[j]);
    merge_boxes(boxes);
    if (boxes.size() > most_boxes) {
        OGL_box all;
        for (const OGL_box& b : boxes)
            all = OGL_box_union(all, b);
        boxes.assign(1, all);
    }
    long area = 0;
    for (const OGL_box& b : boxes)
        area += b.area();
    return 2 * area < window.area();
}

namespace {

// Runs a record with its scissor met with one box.
struct clipped_run {
    OGL_box box;
    bool own_on;     // the record's scissor test
    OGL_box own;     // the record's scissor box

    void apply() const
    {
        const OGL_box b = own_on ? OGL_box_meet(own, box) : box;
        glScissor(b.x0, b.y0, std::max(b.x1 - b.x0, 0), std::max(b.y1 - b.y0, 0));
    }
};

}  // namespace

void OGL_damage_run_inside(const uint32_t* words, size_t count, const std::vector<OGL_drawing>& drawings,
                           const OGL_box& box)
{
    using P = OGL_op_part;
    int own[4];
    glGetIntegerv(GL_SCISSOR_BOX, own);
    clipped_run c{box, bool(glIsEnabled(GL_SCISSOR_TEST)), scissor_box(own)};
    glEnable(GL_SCISSOR_TEST);
    c.apply();
    const uint32_t* at = words;
    const uint32_t* end = words + count;
    size_t next = 0;        // the next drawing's place in `drawings`
    bool skipping = false;  // inside a begin-end run that misses the box
    while (at < end) {
        const size_t n = OGL_record_op_words(at, size_t(end - at));
        if (n == 0)
            break;   // a record the scan read is whole; nothing past a broken op runs
        const OGL_op_info& op = OGL_op_table[at[0]];
        if (op.part == P::opens || op.part == P::array || op.part == P::fills)
            skipping = next >= drawings.size() || !drawings[next++].box.meets(box);
        if (op.view == OGL_op_view::switch_cap && at[1] == GL_SCISSOR_TEST) {
            c.own_on = at[0] == OGL_op_enable;
            c.apply();
        } else if (op.view == OGL_op_view::scissor) {
            const int* v = reinterpret_cast<const int*>(at + 1);
            c.own = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
            c.apply();
        } else if (!skipping || !op.draws()) {
            // Left out: the drawing's own words (a colour or texture
            // coordinate inside it still runs, for what follows).
            op.run(at + 1);
        }
        if (op.part == P::closes || op.part == P::array || op.part == P::fills)
            skipping = false;
        at += n;
    }
    glScissor(c.own.x0, c.own.y0, c.own.x1 - c.own.x0, c.own.y1 - c.own.y0);
    if (!c.own_on)
        glDisable(GL_SCISSOR_TEST);
}
