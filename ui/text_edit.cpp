// The text-editing engine over its owner's callbacks.
#include "ui/text_edit.h"

#include <algorithm>
#include <cmath>

#include "platform/plat_utf8.h"

// ---- UTF-8 -------------------------------------------------------------

bool EDIT_utf8_valid(const char* begin, const char* end)
{
    return PLAT_utf8_valid(begin, end);
}

std::string EDIT_utf8_clean(const char* begin, const char* end)
{
    // The reserve is a first guess, not a limit: U+FFFD takes three bytes, so one broken byte
    // grows the output by two.
    std::string out;
    out.reserve(static_cast<size_t>(end - begin));
    for (const char* p = begin; p < end;)
        EDIT_utf8_append(out, PLAT_utf8_next(p, end));   // the same bytes, or U+FFFD
    return out;
}

size_t EDIT_utf8_cut(const std::string& text, size_t max_bytes)
{
    // Text that already fits is kept whole, and the lookup below then has max_bytes inside the
    // text. With "a" plus a two-byte character and max_bytes 2, byte 2 is inside the second
    // character, so the cut moves back to 1.
    if (text.size() <= max_bytes)
        return text.size();
    const char* b = text.data();
    return static_cast<size_t>(PLAT_utf8_char_start(b, b + max_bytes, b + text.size()) - b);
}

void EDIT_utf8_append(std::string& out, uint32_t cp)
{
    // Surrogates and values past the last code point have no valid UTF-8 form, so they are dropped
    // before encoding and `out` stays well-formed.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return;
    char bytes[4];
    out.append(bytes, static_cast<size_t>(PLAT_utf8_encode(cp, bytes)));
}

const char* EDIT_utf8_next(const char* begin, const char* pos, const char* end)
{
    if (pos >= end)
        return end;
    // Stepping back to the character's start first lets `pos` point into the middle of a
    // character; decoding from there would take its trailing bytes for broken ones.
    const char* p = PLAT_utf8_char_start(begin, pos, end);
    PLAT_utf8_next(p, end);
    return p;
}

int EDIT_utf8_next_offset(const std::string& text, int offset)
{
    const int len = static_cast<int>(text.size());
    // Going one past the length mirrors the -1 that EDIT_utf8_prev_offset gives at 0. The engine
    // clamps both in edit_normalise, so neither value survives in the selection.
    if (offset >= len)
        return offset + 1;
    if (offset < 0)
        return 0;
    const char* b = text.data();
    return static_cast<int>(EDIT_utf8_next(b, b + offset, b + len) - b);
}

int EDIT_utf8_prev_offset(const std::string& text, int offset)
{
    const int len = static_cast<int>(text.size());
    if (offset <= 0)
        return -1;
    // An offset past the text counts as its end, so the step back lands on the last character's
    // start.
    if (offset > len)
        offset = len;
    const char* b = text.data();
    return static_cast<int>(PLAT_utf8_prev(b, b + offset, b + len) - b);
}

// The C locale's space class.
static bool edit_is_space(unsigned char c)
{
    // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so none of them can match and a
    // byte-wise scan cannot stop inside a character.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

const char* EDIT_word_end(const char* pos, const char* end)
{
    // Leading white space is skipped first, so from the blank in " foo bar" the result is just
    // after "foo". A `pos` at `end` comes back unchanged.
    while (pos < end && edit_is_space(static_cast<unsigned char>(*pos)))
        ++pos;
    while (pos < end && !edit_is_space(static_cast<unsigned char>(*pos)))
        ++pos;
    return pos;
}

// ---- the text through the callbacks -----------------------------------

struct edit_text {
    const char* begin;
    const char* end;
    int length() const { return static_cast<int>(end - begin); }
};

static edit_text edit_get_text(EDIT_state* s)
{
    edit_text t{nullptr, nullptr};
    s->callbacks.get_text(s, &t.begin, &t.end);
    // A null begin is treated as empty text: both pointers become null and length() is 0, whatever
    // end the callback gave.
    if (!t.begin)
        t.end = t.begin;
    return t;
}

// `offset` clamped into the text and moved back onto a character start.
static int edit_clamp(const edit_text& t, int offset)
{
    const int len = t.length();
    offset = std::clamp(offset, 0, len);
    // The end of the text is a valid position although no character starts there, so it is
    // returned without looking for one.
    if (offset == len)
        return offset;
    return static_cast<int>(PLAT_utf8_char_start(t.begin, t.begin + offset, t.end) - t.begin);
}

static int edit_line_count(const EDIT_state* s)
{
    return static_cast<int>(s->line_starts.size());
}

static int edit_line_start(const EDIT_state* s, int line, int text_length)
{
    if (line < 0)
        return 0;
    // Asking for the line after the last one gives the text length, so callers can take `line + 1`
    // as the end of any line without a special case.
    if (line < edit_line_count(s))
        return s->line_starts[line];
    return text_length;
}

static float edit_width(EDIT_state* s, const edit_text& t, int from, int to)
{
    // Covers a caret at its line's start, and keeps a reversed range away from the measure
    // callback.
    if (to <= from)
        return 0.0f;
    return s->callbacks.measure(s, t.begin + from, t.begin + to);
}

int EDIT_line_of_offset(const EDIT_state* s, int offset)
{
    const auto& starts = s->line_starts;
    if (starts.empty())
        return -1;
    auto it = std::lower_bound(starts.begin(), starts.end(), offset);
    if (it == starts.end())
        return edit_line_count(s) - 1;
    const int i = static_cast<int>(it - starts.begin());
    return *it == offset ? i : i - 1;
}

// ---- layout ------------------------------------------------------------

// The owner's next character after `p`, always at least one byte on and
// never past `end`.
static const char* edit_next(EDIT_state* s, const char* p, const char* end)
{
    // A callback that does not advance is replaced by a one-byte step; without it the loops over
    // the text would never end.
    const char* n = s->callbacks.next_char_ptr(s, p);
    return n > p ? std::min(n, end) : p + 1;
}

// A word wider than the wrap width at a line's start is laid out a
// character a line until the rest of it fits. Where that rest starts is
// found once a word, measuring only tails about as wide as the box, so such
// a word costs its length, not its length squared.
struct edit_long_word {
    const char* rest = nullptr;     // lines starting before it hold one character
    std::vector<const char*> chars; // the word's character starts (scratch)
};

// The first character start of word [p, e) from which the rest of it is no
// wider than `wrap`; `e` when not even its last character fits. The word as
// a whole is known not to fit. Tails grow by doubling, then bisect.
static const char* edit_fitting_rest(EDIT_state* s, const char* p, const char* e, float wrap,
                                     std::vector<const char*>& chars)
{
    chars.clear();
    for (const char* q = p; q < e; q = edit_next(s, q, e))
        chars.push_back(q);
    const size_t n = chars.size();
    auto fits = [&](size_t k) { return s->callbacks.measure(s, chars[n - k], e) <= wrap; };
    size_t lo = 0, k = 1;   // the last lo characters fit
    // Tail length doubles while it still fits. If the last 3 of 10 characters fit, 1 and 2 fit and
    // 4 does not, leaving lo 2 and hi 4; the bisection tries 3, lo becomes 3, and the result is
    // the eighth character's start. This relies on a longer tail never being narrower.
    while (k < n && fits(k)) {
        lo = k;
        k *= 2;
    }
    // When doubling runs past the word, hi becomes n without a measurement, because the caller
    // already found the whole word too wide.
    size_t hi = std::min(k, n);   // the last hi characters do not
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo == 0 ? e : chars[n - lo];
}

// Bytes of the line that starts at `p`, wrapped at `wrap` units: white space
// never breaks (it hangs past the edge), a CR or LF ends the line after it,
// a word that passes the edge starts the next line. A line holds at least
// one character, so a word wider than the box is laid out a character a line.
static int edit_line_length(EDIT_state* s, const char* p, const char* end, float wrap, edit_long_word& long_word)
{
    const char* start = p;
    // Still inside the over-wide part of a word found on an earlier line: one character makes the
    // line and nothing is measured. `rest` starts out null, so this is not taken until such a word
    // turns up.
    if (p < long_word.rest)
        return static_cast<int>(edit_next(s, p, end) - p);
    float w = 0.0f;
    while (p < end) {
        const char* run = p;
        while (p < end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (!edit_is_space(c) || c == '\r' || c == '\n')
                break;
            p = edit_next(s, p, end);
        }
        // The white space adds to the width but is not checked against the wrap here; only a
        // following word can trigger the break. With one-unit characters and wrap 5, "ab cdef"
        // reaches 3 after the space and 7 after the word, so the line is the 3 bytes "ab ".
        if (p > run)
            w += s->callbacks.measure(s, run, p);
        if (p >= end)
            break;
        // The break character belongs to the line it ends, hence the extra byte; edit_fit later
        // takes it off again.
        if (*p == '\r' || *p == '\n')
            return static_cast<int>(p - start) + 1;
        // The callback's word end is held inside the text, and if it does not advance, one
        // character stands in for the word so the loop moves on.
        const char* word_end = std::min(s->callbacks.word_end(s, p, end), end);
        if (word_end <= p)
            word_end = edit_next(s, p, end);
        w += s->callbacks.measure(s, p, word_end);
        if (w > wrap) {
            // Something already stands on this line, so the word moves whole to the next one,
            // where it is measured again from the line's start.
            if (p > start)
                return static_cast<int>(p - start);
            // The word starts the line and is still too wide. Remembering where its fitting rest
            // begins lets the following calls take the quick path at the top instead of measuring
            // the word again.
            long_word.rest = edit_fitting_rest(s, p, word_end, wrap, long_word.chars);
            return static_cast<int>(edit_next(s, p, end) - start);
        }
        p = word_end;
    }
    return static_cast<int>(p - start);
}

static void edit_relayout(EDIT_state* s)
{
    const edit_text t = edit_get_text(s);
    EDIT_rect box;
    s->callbacks.layout_bounds(s, &box);
    const float wrap = box.right - box.left;
    auto& starts = s->line_starts;
    if (starts.empty())
        starts.push_back(0);
    starts[0] = 0;
    size_t line = 0;
    int pos = 0;
    // Lives for one pass only, since it holds pointers into the text fetched above, which a later
    // edit may make stale.
    edit_long_word long_word;
    for (;;) {
        int len = edit_line_length(s, t.begin + pos, t.end, wrap, long_word);
        if (len <= 0)
            len = t.length() - pos;     // a callback that stalls: the rest is one line
        pos += len;
        // Drops line starts left over from a longer layout. A break as the last byte also ends
        // here, so it opens no further line: "a\nb" gives starts 0 and 2, while "a\n" gives just
        // 0.
        if (pos >= t.length()) {
            starts.resize(line + 1);
            break;
        }
        ++line;
        if (line < starts.size())
            starts[line] = pos;
        else
            starts.push_back(pos);
    }
    // Reported after the line count is final and before callers scroll, because
    // edit_scroll_to_caret reads the layout box afresh.
    s->callbacks.set_height(s, static_cast<float>(starts.size()) * s->callbacks.line_height(s));
}

void EDIT_relayout_all(EDIT_state* s)
{
    edit_relayout(s);
}

// ---- positions ---------------------------------------------------------

// The offset on `line` nearest `width` from its start. The line's own break
// is left out of the fit, so a point right of a line's end stays on it.
static int edit_fit(EDIT_state* s, const edit_text& t, int line, float width)
{
    const int from = edit_line_start(s, line, t.length());
    int to = edit_line_start(s, line + 1, t.length());
    // For a line "abc\n" at bytes 0 to 4 the fit runs over 0 to 3. Offset 4 would already be the
    // start of the next line.
    if (to > from && (t.begin[to - 1] == '\n' || t.begin[to - 1] == '\r'))
        --to;
    if (to <= from)
        return from;
    const int n = s->callbacks.fit_prefix(s, t.begin + from, t.begin + to, width);
    return from + std::clamp(n, 0, to - from);
}

static int edit_offset_at_point(EDIT_state* s, float x, float y)
{
    const edit_text t = edit_get_text(s);
    EDIT_rect box;
    s->callbacks.layout_bounds(s, &box);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, when the box has a negative width.
    x = std::clamp(x, box.left, std::max(box.left, box.right));
    const float h = s->callbacks.line_height(s);
    const double line = h > 0 ? std::floor((box.top - y) / h) : 0.0;
    if (line < 0)
        return 0;
    if (line >= edit_line_count(s))
        return t.length();
    return edit_fit(s, t, static_cast<int>(line), x - box.left);
}

static int edit_offset_on_line(EDIT_state* s, int offset, int delta)
{
    const edit_text t = edit_get_text(s);
    const int line = EDIT_line_of_offset(s, offset);
    // The column is measured only on the first of a run of Up and Down keys. Later ones reuse it,
    // so passing through a short line does not lose the column; EDIT_handle_key clears it on other
    // keys.
    if (s->preferred_x == -1.0f)
        s->preferred_x = edit_width(s, t, edit_line_start(s, line, t.length()), offset);
    const int target = line + delta;
    // Up from the first line goes to the start of the text, and Down from the last line goes to
    // its end.
    if (target < 0)
        return 0;
    if (target >= edit_line_count(s))
        return t.length();
    return edit_fit(s, t, target, s->preferred_x);
}

static void edit_scroll_to_caret(EDIT_state* s)
{
    const edit_text t = edit_get_text(s);
    const int caret = s->caret_at_end ? s->sel_end : s->sel_start;
    EDIT_rect b, l;
    s->callbacks.bounds(s, &b);
    s->callbacks.layout_bounds(s, &l);
    // The current scroll is recovered as the distance between the visible box and the layout box,
    // so the engine stores no scroll of its own.
    const float dx = b.left - l.left, dy = b.bottom - l.bottom;
    const float h = s->callbacks.line_height(s);
    const int line = std::max(EDIT_line_of_offset(s, caret), 0);
    const float x = l.left + edit_width(s, t, edit_line_start(s, line, t.length()), caret);
    const float y = l.top - static_cast<float>(line + 1 - s->caret_at_end) * h;
    float xy[2] = {dx, dy};
    // Scrolls just far enough to put the caret on the edge it passed. With both boxes starting at
    // 0, a visible width of 100 and the caret at 130, the new offset is 30 and the caret sits on
    // the right edge.
    if (x < b.left)
        xy[0] = x - l.left;
    else if (x > b.right)
        xy[0] = x - l.left - (b.right - b.left);
    if (y < b.bottom)
        xy[1] = y - l.bottom;
    else if (y > b.top)
        xy[1] = y - l.bottom - (b.top - b.bottom);
    // The owner hears of a scroll only when one of the two offsets changed.
    if (xy[0] != dx || xy[1] != dy)
        s->callbacks.set_scroll(s, xy);
}

// Ends in order (caret side flipped on a swap), each inside the text and
// on a character start.
static void edit_normalise(EDIT_state* s)
{
    // The caret keeps its offset through the swap: 7 to 3 with the caret at the end becomes 3 to 7
    // with the caret at the start, still at 3. Clamping afterwards cannot reverse the ends again.
    if (s->sel_end < s->sel_start) {
        std::swap(s->sel_start, s->sel_end);
        s->caret_at_end = 1 - s->caret_at_end;
    }
    const edit_text t = edit_get_text(s);
    s->sel_end = edit_clamp(t, s->sel_end);
    s->sel_start = edit_clamp(t, s->sel_start);
}

// Replaces the selection by `bytes` (valid UTF-8), caret after them.
static void edit_type(EDIT_state* s, const std::string& bytes)
{
    // The owner's replace must get ordered offsets on character starts, so this comes before it.
    // Empty `bytes` simply delete the selection.
    edit_normalise(s);
    s->callbacks.replace(s, s->sel_start, s->sel_end, bytes.data(), bytes.data() + bytes.size());
    s->sel_start += static_cast<int32_t>(bytes.size());
    s->sel_end = s->sel_start;
    s->caret_at_end = 1;
    // Line starts still describe the old text until this runs, and scrolling looks the caret up in
    // them, so the order matters.
    edit_relayout(s);
    edit_scroll_to_caret(s);
}

static void edit_backspace(EDIT_state* s)
{
    edit_normalise(s);
    if (s->sel_start < s->sel_end) {
        s->callbacks.replace(s, s->sel_start, s->sel_end, nullptr, nullptr);
    } else if (s->sel_start > 0) {
        const edit_text t = edit_get_text(s);
        // Whatever the callback answers, at least one byte goes, and the clamp then widens that to
        // a whole character. If it returned the caret itself, 3, after a two-byte character at 1,
        // the minimum is 2 and the clamp gives 1.
        const int from = edit_clamp(t, std::min(s->callbacks.prev_char(s, s->sel_start), s->sel_start - 1));
        s->callbacks.replace(s, from, s->sel_start, nullptr, nullptr);
        s->sel_start = from;
    } else {
        // Nothing stands before the caret, so the text is unchanged and neither layout nor
        // scrolling is needed.
        s->caret_at_end = 1;
        return;
    }
    s->sel_end = s->sel_start;
    s->caret_at_end = 1;
    edit_relayout(s);
    edit_scroll_to_caret(s);
}

// The end that Left, Right, clicks and drags move.
static int32_t& edit_active_end(EDIT_state* s)
{
    // Returned by reference so callers can assign through it. Call it again after edit_normalise,
    // which may swap the ends and flip the side.
    return s->caret_at_end ? s->sel_end : s->sel_start;
}

static void edit_move(EDIT_state* s, int code, int extend)
{
    // Without Shift, a key pressed on a non-empty selection only collapses it to the edge on that
    // key's side; the caret moves by a character or line only when nothing was selected.
    const bool empty = s->sel_start == s->sel_end;
    switch (code) {
    case EDIT_key_left:
        if (extend)
            edit_active_end(s) = s->callbacks.prev_char(s, edit_active_end(s));
        else if (empty)
            s->sel_start = s->sel_end = s->callbacks.prev_char(s, s->sel_start);
        else
            s->sel_end = s->sel_start;
        break;
    case EDIT_key_right:
        if (extend)
            edit_active_end(s) = s->callbacks.next_char(s, edit_active_end(s));
        else if (empty)
            s->sel_start = s->sel_end = s->callbacks.next_char(s, s->sel_end);
        else
            s->sel_start = s->sel_end;
        break;
    default: {
        const int delta = code == EDIT_key_up ? -1 : 1;
        // With Shift, Up and Down move the end opposite to the caret's.
        if (extend) {
            int32_t& end = s->caret_at_end ? s->sel_start : s->sel_end;
            end = edit_offset_on_line(s, end, delta);
        } else if (empty) {
            s->sel_start = s->sel_end = edit_offset_on_line(s, s->sel_start, delta);
        } else if (delta < 0) {
            s->sel_end = s->sel_start;
        } else {
            s->sel_start = s->sel_end;
        }
        break;
    }
    }
    // Brings back into the text the -1 or length + 1 that the character callbacks may give, and
    // reorders ends that crossed.
    edit_normalise(s);
    edit_scroll_to_caret(s);
}

// ---- the adapters for client objects -----------------------------------

static EDIT_client* edit_client(EDIT_state* s)
{
    // The owner pointer must have been an EDIT_client pointer when it became void. A pointer to a
    // derived class with several bases may differ from its EDIT_client part, and this cast cannot
    // adjust for that.
    return static_cast<EDIT_client*>(s->owner);
}

// The entries are matched to the fields of EDIT_callbacks by position alone, so a change of order
// there must be made here too. The lambdas capture nothing, which is what lets them convert to
// plain function pointers.
const EDIT_callbacks EDIT_client_adapters = {
    [](EDIT_state* s, EDIT_rect* r) { edit_client(s)->bounds(r); },
    [](EDIT_state* s, EDIT_rect* r) { edit_client(s)->layout_bounds(r); },
    [](EDIT_state* s, float h) { edit_client(s)->set_height(h); },
    [](EDIT_state* s, const float xy[2]) { edit_client(s)->set_scroll(xy); },
    [](EDIT_state* s, const char** b, const char** e) { edit_client(s)->get_text(b, e); },
    [](EDIT_state* s, int from, int to, const char* b, const char* e) { edit_client(s)->replace(from, to, b, e); },
    [](EDIT_state* s) { return edit_client(s)->line_height(); },
    [](EDIT_state* s, const char* b, const char* e) { return edit_client(s)->measure(b, e); },
    [](EDIT_state* s, const char* b, const char* e, float w) { return edit_client(s)->fit_prefix(b, e, w); },
    [](EDIT_state* s, const char* b, const char* e, float w) { return edit_client(s)->fit_suffix(b, e, w); },
    [](EDIT_state* s, const char* b, const char* e, float x, float y) { edit_client(s)->draw_text(b, e, x, y); },
    [](EDIT_state* s, const EDIT_rect* r) { edit_client(s)->draw_selection(r); },
    [](EDIT_state* s, const char* p, const char* e) { return edit_client(s)->word_end(p, e); },
    [](EDIT_state* s, const char* p) { return edit_client(s)->next_char_ptr(p); },
    [](EDIT_state* s, int o) { return edit_client(s)->next_char(o); },
    [](EDIT_state* s, int o) { return edit_client(s)->prev_char(o); },
};

// ---- public operations -------------------------------------------------

EDIT_state* EDIT_create(const EDIT_callbacks& callbacks, void* owner)
{
    // The caller receives the allocated state. No callback is called yet, so line_starts stays
    // empty until a first layout, and EDIT_draw draws nothing before then.
    EDIT_state* s = new EDIT_state;
    s->callbacks = callbacks;
    s->owner = owner;
    return s;
}

void EDIT_handle_key(EDIT_state* s, int code, int extend)
{
    // Any other key starts a new column, even one that ends up doing nothing.
    if (code != EDIT_key_up && code != EDIT_key_down)
        s->preferred_x = -1.0f;
    // Backspace and the arrows lie within 1 to 127 themselves, so they must be tested before the
    // typed range. The arrow test relies on the four codes being consecutive.
    if (code == EDIT_key_backspace)
        edit_backspace(s);
    else if (code >= EDIT_key_left && code <= EDIT_key_down)
        edit_move(s, code, extend);
    else if (code >= 1 && code < 0x80)
        edit_type(s, std::string(1, static_cast<char>(code)));
}

void EDIT_insert_text(EDIT_state* s, int count, const char* bytes, int extend)
{
    if (count == 1) {
        // The cast makes bytes from 0x80 come out as 128 to 255, which EDIT_handle_key ignores. A
        // single byte can also be a key code, such as 8 for backspace.
        EDIT_handle_key(s, static_cast<unsigned char>(bytes[0]), extend);
        return;
    }
    s->preferred_x = -1.0f;
    // Cleaning supplies the valid UTF-8 that edit_type expects. A count of zero or less, or null
    // bytes, deletes the selection.
    edit_type(s, count > 0 && bytes ? EDIT_utf8_clean(bytes, bytes + count) : std::string());
}

// The caret to `offset`: the selection collapses there, or with `extend`
// the end nearer by rule moves there; then normalised and scrolled to.
static void edit_place_caret(EDIT_state* s, int offset, int extend)
{
    s->preferred_x = -1.0f;
    if (!extend) {
        s->sel_start = s->sel_end = offset;
        s->caret_at_end = 1;
    } else if (offset < s->sel_start) {
        s->sel_start = offset;
        s->caret_at_end = 0;
    } else {
        s->sel_end = offset;
        s->caret_at_end = 1;
    }
    edit_normalise(s);
    edit_scroll_to_caret(s);
}

void EDIT_click(EDIT_state* s, float x, float y, int extend)
{
    // The point is turned into an offset with the layout as it stands, before any scrolling caused
    // by the click.
    edit_place_caret(s, edit_offset_at_point(s, x, y), extend);
}

void EDIT_move_to(EDIT_state* s, int offset, int extend)
{
    edit_place_caret(s, offset, extend);
}

void EDIT_drag(EDIT_state* s, float x, float y)
{
    s->preferred_x = -1.0f;
    // The dragged end may cross the other one. With 5 to 8 and the caret at the end, a drag to 2
    // is normalised to 2 to 5 with the caret at the start, so the next drag still moves the same
    // end.
    edit_active_end(s) = edit_offset_at_point(s, x, y);
    edit_normalise(s);
    edit_scroll_to_caret(s);
}

void EDIT_replace_range(EDIT_state* s, int from, int to, const char* begin, const char* end)
{
    const edit_text t = edit_get_text(s);
    from = edit_clamp(t, from);
    // A reversed range becomes an insertion at `from`.
    to = edit_clamp(t, std::max(to, from));
    const std::string bytes = begin && end > begin ? EDIT_utf8_clean(begin, end) : std::string();
    // Counted after cleaning, since replaced bytes change the length. Five bytes put over [4, 6)
    // give a delta of 3.
    const int n = static_cast<int>(bytes.size());
    const int delta = n - (to - from);
    // The selection is moved in offsets of the old text, so all cases are settled before the
    // replace call. In this one a selection 2 to 8 over [4, 6) with delta 3 becomes 2 to 11.
    if (s->sel_start < from) {
        // A selection that reaches into or past the range keeps its end
        // inside the new text.
        if (s->sel_end >= to)
            s->sel_end += delta;
        else if (s->sel_end > from)
            s->sel_end = std::min(s->sel_end, from + n);
    } else if (s->sel_start >= to) {
        // The selection lies wholly behind the range and shifts with the text. A caret exactly at
        // an insertion point also comes here and ends up after the new text.
        s->sel_start += delta;
        s->sel_end += delta;
    } else if (s->sel_start >= from) {
        s->sel_end += delta;
        // The end has moved before the start, so the selection collapses. Replacing [4, 10) by one
        // byte gives delta -5; a selection 6 to 8 gets end 3, and both ends settle on 4.
        if (s->sel_end < s->sel_start) {
            s->sel_start = std::max(s->sel_start + delta, from);
            s->sel_end = s->sel_start;
        }
    }
    s->callbacks.replace(s, from, to, bytes.data(), bytes.data() + bytes.size());
    // Must follow the replace, because it clamps against the text as it now is.
    edit_normalise(s);
    edit_relayout(s);
}

void EDIT_get_selection(const EDIT_state* s, int* start, int* end)
{
    if (start)
        *start = s->sel_start;
    if (end)
        *end = s->sel_end;
}

void EDIT_set_selection(EDIT_state* s, int start, int end)
{
    s->sel_start = start;
    s->sel_end = end;
    // The raw offsets are checked against the current text, so the owner must have its new text in
    // place before this call.
    edit_normalise(s);
}

void EDIT_draw(EDIT_state* s, int caret)
{
    const edit_text t = edit_get_text(s);
    EDIT_rect b, l;
    s->callbacks.bounds(s, &b);
    s->callbacks.layout_bounds(s, &l);
    const float h = s->callbacks.line_height(s);
    // Guards the divisions below.
    if (h <= 0)
        return;
    const int count = edit_line_count(s);
    const int first = std::max(0, static_cast<int>(std::floor((l.top - b.top) / h)));
    const int last = std::min(count, static_cast<int>(std::ceil((l.top - b.bottom) / h)));
    const int len = t.length();
    auto top_of = [&](int i) { return l.top - static_cast<float>(i) * h; };
    const int ss = s->sel_start, se = s->sel_end;

    // Drawn before the text so that the highlight lies behind it. The test of ss against se skips
    // the loop when nothing is selected.
    for (int i = first; ss < se && i < last; ++i) {
        const int from = edit_line_start(s, i, len), to = edit_line_start(s, i + 1, len);
        if (from >= se)
            break;
        if (to <= ss)
            continue;
        // Starts as the full width of the layout box and is narrowed where the selection begins or
        // ends inside the line. For a line of bytes 10 to 20, a selection 5 to 30 keeps the full
        // width and 12 to 15 narrows both sides.
        EDIT_rect r{l.left, top_of(i + 1), l.right, top_of(i)};
        if (ss > from) {
            r.left = l.left + edit_width(s, t, from, ss);
            if (se < to)
                r.right = l.left + edit_width(s, t, from, se);
        } else if (se <= to) {
            r.right = l.left + edit_width(s, t, from, se);
        }
        s->callbacks.draw_selection(s, &r);
    }
    for (int i = first; i < last; ++i) {
        const int from = edit_line_start(s, i, len), to = edit_line_start(s, i + 1, len);
        s->callbacks.draw_text(s, t.begin + from, t.begin + to, l.left, top_of(i + 1));
    }
    if (!caret || ss != se)
        return;
    for (int i = first; i < last; ++i) {
        const int from = edit_line_start(s, i, len), to = edit_line_start(s, i + 1, len);
        if (from > ss)
            break;
        if (to > ss || (to == ss && i == count - 1)) {
            const float x = l.left + edit_width(s, t, from, ss);
            // Left equals right, and this zero width tells draw_selection that it is the caret.
            EDIT_rect r{x, top_of(i + 1), x, top_of(i)};
            s->callbacks.draw_selection(s, &r);
            break;
        }
    }
}
