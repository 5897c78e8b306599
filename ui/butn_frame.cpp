// Widget frames, labels and close boxes.
#include "ui/butn_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/btn_input.h"
#include "core/hl_alert.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_view.h"
#include "resources/layout/atlas_layout.h"

// A layout around the shared table's cell of `kind` (the image it lies in,
// its place and size); none for a kind without a cell.
static constexpr BTN_bar_layout btn_bar(int kind, float cap, float widen, float y_shift)
{
    const images::cell c = images::cell_of(kind);
    if (c.kind < 0)
        return {0, 0, 0, 0, 0, 0, 0, 0};
    return {float(c.u), float(c.v), float(c.w), float(c.h), cap, widen, y_shift, images::in_elements(kind)};
}

static constexpr BTN_box_layout btn_box(int kind, float left, float below, float above, float top_cap,
                                        float bottom_cap, float side_cap, int title_colour, int flat_middle)
{
    const images::cell c = images::cell_of(kind);
    return {float(c.u), float(c.v), float(c.w), left, below, above, top_cap, bottom_cap, side_cap,
            title_colour, images::in_elements(kind), flat_middle};
}

// BTN_frame1 kinds 0 to 13; kind 6 has no layout (width 0).
static constexpr BTN_bar_layout btn_bars[BTN_bar_last + 1] = {
    btn_bar(0, 10, 0, -3),    // 0 menu bar
    btn_bar(1, 20, 0, -3),    // 1 pop-up title bar
    btn_bar(2, 10, 0, 0),     // 2 push button
    btn_bar(3, 10, 0, 0),     // 3 pressed push button
    btn_bar(4, 10, 0, 0),     // 4 wizard frame, progress bar
    btn_bar(5, 10, 0, 0),     // 5 wizard frame, progress bar
    btn_bar(6, 0, 0, 0),      // 6 none
    btn_bar(7, 10, 0, 0),     // 7
    btn_bar(8, 7, 0, 0),      // 8
    btn_bar(9, 10, 2, 0),     // 9 text field
    btn_bar(10, 26, 2, 0),    // 10 text list
    btn_bar(11, 16, 0, 0),    // 11 wizard image buttons
    btn_bar(12, 16, 0, 0),    // 12
    btn_bar(13, 16, 0, 0),    // 13
};

// BTN_frame2 kinds 14 to 23, square cells of side S. Caps given below 1 are
// shares of S.
static constexpr BTN_box_layout btn_boxes[BTN_box_last - BTN_box_first + 1] = {
    btn_box(14, 9, 14, 4, 0.3f, 0.3f, 0.35f, COLOR_window_title, 0),   // 14 pop-up with close boxes
    btn_box(15, 9, 14, 4, 0.3f, 0.3f, 0.35f, COLOR_label_text, 0),   // 15 pop-up without
    btn_box(16, 9, 14, 4, 0.3f, 0.3f, 0.35f, COLOR_label_text, 0),   // 16 panel
    btn_box(17, 9, 14, 4, 0.3f, 0.3f, 0.35f, COLOR_label_text, 0),   // 17 help tip
    btn_box(18, 9, 14, 4, 0.3f, 0.3f, 0.35f, COLOR_tip_text, 0),   // 18 progress screen
    btn_box(19, 2, 2, 2, 0.3f, 0.3f, 0.35f, COLOR_label_text, 0),    // 19
    btn_box(20, 8, 13, 2, 14, 26, 20, COLOR_label_text, 0),          // 20 open menu
    btn_box(21, 8, 13, 2, 0.3f, 0.3f, 0.35f, COLOR_label_text, 0),   // 21
    btn_box(22, 6, 9, 4, 0.3f, 0.3f, 0.35f, COLOR_label_text, 0),    // 22
    btn_box(23, 1, 1, 1, 0.3f, 0.3f, 0.35f, COLOR_label_text, 1),    // 23 wizard frame
};

const BTN_bar_layout* BTN_bar_layout_of(int kind)
{
    if (kind < 0 || kind > BTN_bar_last || kind == BTN_bar_without_layout)
        return nullptr;
    return &btn_bars[kind];
}

const BTN_box_layout* BTN_box_layout_of(int kind)
{
    if (kind < BTN_box_first || kind > BTN_box_last)
        return nullptr;
    return &btn_boxes[kind - BTN_box_first];
}

static float btn_round(float v)
{
    return std::round(v);   // halves away from zero
}

bool BTN_frame1_box(int kind, float x, float y, float width, BTN_frame_box& box)
{
    const BTN_bar_layout* c = BTN_bar_layout_of(kind);
    if (!c)
        return false;
    const float w = btn_round(width / 2) * 2 + 2 * c->widen;
    y += c->y_shift;
    box.left = btn_round(x) - w / 2;
    box.right = box.left + w;
    box.bottom = y - c->height / 2;
    box.top = y + c->height / 2;
    return true;
}

bool BTN_frame1_span(int kind, float x, float width, float& left, float& right)
{
    BTN_frame_box box;
    if (!BTN_frame1_box(kind, x, 0, width, box))
        return false;
    left = box.left;
    right = box.right;
    return true;
}

bool BTN_frame1_quads(int kind, float x, float y, float width, std::vector<BTN_quad>& out)
{
    const BTN_bar_layout* c = BTN_bar_layout_of(kind);
    BTN_frame_box box;
    if (!c || !BTN_frame1_box(kind, x, y, width, box))
        return false;
    const float w = box.right - box.left;
    const float period = c->width - 2 * c->cap;
    const int n = static_cast<int>((w - 2 * c->cap) / period);
    const float left = box.left, bottom = box.bottom, top = box.top;
    const float v0 = c->v, v1 = c->v + c->height;
    out.clear();
    for (int i = -1; i <= n + 1; ++i) {
        BTN_quad q{0, bottom, 0, top, 0, v0, 0, v1};
        float x0, x1, u0, u1;
        if (i == -1) {
            x0 = 0, x1 = c->cap, u0 = 0, u1 = c->cap;
        } else if (i == n + 1) {
            x0 = w - c->cap, x1 = w, u0 = c->width - c->cap, u1 = c->width;
        } else {
            x0 = c->cap + i * period, x1 = x0 + period, u0 = c->cap, u1 = c->width - c->cap;
            if (x1 > w - c->cap) {
                // The interpolation spans cell width - cap, not the period.
                x1 = w - c->cap;
                const float span = c->width - c->cap;
                u1 = span != 0 ? c->cap + (w - c->cap - x0) * period / span : (c->cap + c->width - c->cap) / 2;
                u1 = std::clamp(u1, c->cap, c->width - c->cap);
            }
        }
        q.x0 = left + x0, q.x1 = left + x1, q.u0 = c->u + u0, q.u1 = c->u + u1;
        out.push_back(q);
    }
    return true;
}

// One axis of BTN_frame2: pieces [-1, count + 1] over `length` with caps
// `low` and `high` and the middle period between them.
struct btn_span {
    float p0, p1, t0, t1;   // position and texture offsets from the start
};

static void btn_box_axis(float length, float side, float low, float high, bool rows,
                         std::vector<btn_span>& out)
{
    const float period = side - low - high;
    int count = period > 0 ? static_cast<int>((length - low - high) / period) : 0;
    if (rows && count < 1)
        count = 0;
    out.clear();
    out.push_back({0, low, 0, low});
    for (int i = 0; i <= count; ++i) {
        btn_span s{low + i * period, low + (i + 1) * period, low, side - high};
        if (s.p1 > length - high) {
            s.p1 = length - high;
            s.t1 = std::clamp(low + (s.p1 - s.p0), low, side - high);
        }
        out.push_back(s);
    }
    out.push_back({length - high, length, side - high, side});
}

static float btn_cap(float value, float side)
{
    return value < 1.0f ? value * side : value;
}

bool BTN_frame2_quads(int kind, float x, float y, float width, float height,
                      std::vector<BTN_quad>& out)
{
    const BTN_box_layout* c = BTN_box_layout_of(kind);
    if (!c)
        return false;
    const float left = x - c->left, bottom = y - c->below;
    const float w = width + 2 * c->left, h = height + c->below + c->above;
    const float side_cap = btn_cap(c->side_cap, c->side);
    std::vector<btn_span> rows, cols;
    btn_box_axis(h, c->side, btn_cap(c->bottom_cap, c->side), btn_cap(c->top_cap, c->side), true, rows);
    btn_box_axis(w, c->side, side_cap, side_cap, false, cols);
    out.clear();
    for (const btn_span& r : rows)
        for (const btn_span& col : cols)
            out.push_back({left + col.p0, bottom + r.p0, left + col.p1, bottom + r.p1, c->u + col.t0,
                           c->v + r.t0, c->u + col.t1, c->v + r.t1});
    return true;
}

// Removes one blank directly before (before = true) or after each `mark`.
static void btn_drop_blank(std::string& s, char mark, bool before)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ' && before && i + 1 < s.size() && s[i + 1] == mark)
            continue;
        out += s[i];
        if (s[i] == mark && !before && i + 1 < s.size() && s[i + 1] == ' ')
            ++i;
    }
    s = out;
}

void BTN_split_label(std::string label, std::string& left, std::string& right, std::string& help)
{
    btn_drop_blank(label, '|', true);
    btn_drop_blank(label, '|', false);
    btn_drop_blank(label, '{', true);
    btn_drop_blank(label, '{', false);
    size_t brace = label.rfind('{');
    if (brace == std::string::npos)
        brace = label.size();
    size_t bar = label.rfind('|');
    if (bar == std::string::npos)
        bar = brace;
    left = label.substr(0, bar);
    right = bar < brace ? label.substr(bar + 1, brace - bar - 1) : std::string();
    help = brace < label.size() ? label.substr(brace + 1) : std::string();
}

float BTN_label_lines(const std::string& label, int mode, std::string& line1, std::string& line2)
{
    const bool whole = !label.empty() && label[0] == '-';
    line1 = whole ? label.substr(1) : label;
    line2.clear();
    const long limit = whole ? 9999 : 12;
    const long len = static_cast<long>(line1.size());
    if (mode == BTN_label_centred || static_cast<long>(label.size()) <= limit)
        return 0;
    const long half = len / 2;
    long r = 0, end1 = 0, start2 = 0;
    for (long i = 0; i < len; ++i) {
        const char c = line1[i];
        if ((c == ' ' || c == '-' || c == '/') && std::labs(i - half) < std::labs(r - half)) {
            end1 = c == ' ' ? i : i + 1;
            start2 = i + 1;
            r = i + 1;
        }
    }
    if (end1 <= 0 || end1 >= len - 1 || start2 <= 0 || start2 >= len - 1)
        return 0;
    line2 = line1.substr(start2);
    line1.resize(end1);
    return 5;
}

// ---- painters ------------------------------------------------------------

// Draws `quads` from atlas `ref` (`tex_w` x `tex_h` pixels) in `colour`.
static void btn_draw_quads(const std::vector<BTN_quad>& quads, int ref, float tex_w, float tex_h,
                           int colour, float alpha)
{
    for (const BTN_quad& q : quads) {
        const float s0 = q.u0 / tex_w, s1 = q.u1 / tex_w, t0 = q.v0 / tex_h, t1 = q.v1 / tex_h;
        const float corners[4][4] = {
            {q.x0, q.y0, s0, t0}, {q.x0, q.y1, s0, t1}, {q.x1, q.y1, s1, t1}, {q.x1, q.y0, s1, t0}};
        OGL_draw_textured_quad(ref, static_cast<COLOR_id>(colour), alpha, corners, 1, OGL_alpha_blend, 0);
    }
}

static void btn_draw_in(int elements, const std::vector<BTN_quad>& quads, int colour, float alpha)
{
    if (elements)
        btn_draw_quads(quads, BTN_elements_ref, 1024, 128, colour, alpha);
    else
        btn_draw_quads(quads, BTN_interface_ref, 512, 512, colour, alpha);
}

// The pieces of BTN_frame2_quads (rows bottom to top, each left to right)
// with the middle columns of each row, and then the middle rows, joined into
// one piece that stretches the first one's texels over the run. For a cell
// whose middle is one colour along the run this draws the same pixels with
// far fewer triangles, which a software renderer pays for one by one.
static void btn_merge_middle(std::vector<BTN_quad>& quads)
{
    size_t cols = 0;
    while (cols < quads.size() && quads[cols].y0 == quads[0].y0)
        ++cols;
    const size_t rows = cols ? quads.size() / cols : 0;
    if (cols < 3 || rows < 3 || rows * cols != quads.size())
        return;
    // The index of the last piece a kept row or column reaches over.
    const auto reach = [](size_t i, size_t n) { return i == 1 ? n - 2 : i; };
    std::vector<BTN_quad> out;
    for (size_t r = 0; r < rows; r = r == 1 ? rows - 1 : r + 1)
        for (size_t c = 0; c < cols; c = c == 1 ? cols - 1 : c + 1) {
            BTN_quad q = quads[r * cols + c];
            const BTN_quad& last = quads[reach(r, rows) * cols + reach(c, cols)];
            q.x1 = last.x1;
            q.y1 = last.y1;
            out.push_back(q);
        }
    quads = std::move(out);
}

// A bar drawn scaled down has its outer edges on pixel edges, so that its
// one-texel border falls on the outermost pixels it fills, whole: an edge
// through the middle of a pixel left that pixel to the shrunk image's next
// texels, which mix the border with the inside (a text field's side at a
// quarter of its darkness at 0.5). The seams between pieces stay where the
// layout puts them, so that no piece is stretched apart from its
// neighbours.
static void btn_snap_outer_edges(std::vector<BTN_quad>& quads)
{
    if (quads.empty())
        return;
    const float left = quads.front().x0, right = quads.back().x1;
    const float bottom = quads.front().y0, top = quads.front().y1;
    float x0 = left, y0 = bottom, x1 = right, y1 = top;
    OGL_snap_to_pixel_edges(x0, y0);
    OGL_snap_to_pixel_edges(x1, y1);
    for (BTN_quad& q : quads) {
        q.x0 = q.x0 == left ? x0 : q.x0;
        q.x1 = q.x1 == right ? x1 : q.x1;
        q.y0 = y0;
        q.y1 = y1;
    }
}

void BTN_frame1(int kind, float x, float y, float width, int colour)
{
    std::vector<BTN_quad> quads;
    if (!BTN_frame1_quads(kind, x, y, width, quads)) {
        ZAZIZU_alert(0, "Bad BTN_frame1 call!", "", "", "", t_crash, "butn", 517);
        return;
    }
    btn_snap_outer_edges(quads);
    btn_draw_in(BTN_bar_layout_of(kind)->elements, quads, colour, 1.0f);
}

void BTN_frame2(int kind, float x, float y, float width, float height, const std::string& title,
                float alpha)
{
    const float title_x = kind == BTN_box_wizard ? x + 10 : x + width / 2 - FONT_string_width(title) / 2;
    const float title_y = kind == BTN_box_window_closable ? y + height - 13 : y + height - 16;
    std::vector<BTN_quad> quads;
    if (!BTN_frame2_quads(kind, x, y, width, height, quads)) {
        ZAZIZU_alert(0, "Bad BTN_frame2 call!", "", "", title, t_crash, "butn", 582);
        return;
    }
    const BTN_box_layout* c = BTN_box_layout_of(kind);
    if (c->flat_middle)
        btn_merge_middle(quads);
    btn_draw_in(c->elements, quads, COLOR_frame_white, alpha);
    FONT_draw_string(c->title_colour, title_x, title_y, title, FONT_no_wrap, FONT_style_regular, FONT_align_left);
}

void BTN_panel(float bottom_reserve, int kind, float x, float y, float width, float height,
               const std::string& title, float* right, float* top)
{
    if (x < 0)
        x = 10;
    if (y < 0)
        y = 10;
    if (width < 0)
        width = OGL_screen.popup_width - 10 - x;
    if (height < 0)
        height = OGL_screen.popup_height - 28 - y - bottom_reserve;
    BTN_frame2(kind, x, y, width, height, title, 1.0f);
    if (right)
        *right = x + width + 10;
    if (top)
        *top = y + height + 10;
}

void BTN_draw_label(float x, float y, int mode, const std::string& label, int highlighted)
{
    if (label.empty())
        return;
    std::string line1, line2;
    y += BTN_label_lines(label, mode, line1, line2);
    const int colour = highlighted ? COLOR_pulse_red : COLOR_label_text;
    if (mode == BTN_label_centred) {
        FONT_draw_string(colour, x, y - 1, line1, FONT_no_wrap, FONT_style_regular, FONT_align_centre);
        return;
    }
    const int align = mode == BTN_label_right_at_x ? FONT_align_right : FONT_align_left;
    FONT_draw_string(colour, x, y - 1, line1, FONT_no_wrap, FONT_style_regular, align);
    if (!line2.empty())
        FONT_draw_string(colour, x, y - 11, line2, FONT_no_wrap, FONT_style_regular, align);
}

void BTN_draw_atlas_cell(float x, float y, float u, float v, float half_w, float half_h, int colour)
{
    const std::vector<BTN_quad> q = {
        {x - half_w, y - half_h, x + half_w, y + half_h, u - half_w, v - half_h, u + half_w, v + half_h}};
    btn_draw_quads(q, BTN_interface_ref, 512, 512, colour, 1.0f);
}

void BTN_draw_box_cell(float x, float y, int kind, int colour)
{
    const images::cell c = images::cell_of(kind);
    const float half_w = float(c.w) / 2, half_h = float(c.h) / 2;
    BTN_draw_atlas_cell(x, y, float(c.u) + half_w, float(c.v) + half_h, half_w, half_h, colour);
}

bool BTN_mouse_in(float left, float right, float bottom, float top)
{
    return BTN_input.mouse_x >= left && BTN_input.mouse_x <= right && BTN_input.mouse_y >= bottom &&
           BTN_input.mouse_y <= top;
}

int BTN_close_boxes(int pressed)
{
    const float y = OGL_screen.popup_height - 10;
    const float xs[2] = {16, OGL_screen.popup_width - 16};
    for (float x : xs) {
        BTN_draw_box_cell(x, y, pressed ? BTN_cell_close_pressed : BTN_cell_close, COLOR_frame_white);
        if (BTN_input.mouse_down && BTN_mouse_in(x - 9, x + 9, y - 9, y + 9))
            return 1;
    }
    return 0;
}
