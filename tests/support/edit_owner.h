// A text owner for the editing engine's tests and fuzz target: a string, a
// visible box with its scroll, a font in which every character is one unit
// wide (line breaks none), a count of the bytes it measured, and a record of
// what the engine drew.
// Header-only, so the fuzz targets can use it without the test library.
#pragma once

#include <string>
#include <vector>

#include "ui/text_edit.h"

struct edit_owner {
    std::string text;
    EDIT_rect box{0, 0, 10, 11};   // the visible box
    float scroll[2] = {0, 0};
    float height = 0;               // as last told
    int scroll_calls = 0;
    long long measured = 0;         // bytes handed to measure: the layout's work
    std::vector<EDIT_rect> rects;   // draw_selection calls, in order
    std::vector<std::string> drawn; // draw_text calls, in order
    EDIT_state* state = nullptr;

    explicit edit_owner(std::string t = "", float width = 10.0f) : text(std::move(t))
    {
        box.right = width;
        state = EDIT_create(callbacks(), this);
        EDIT_relayout_all(state);
    }
    ~edit_owner() { delete state; }
    edit_owner(const edit_owner&) = delete;
    edit_owner& operator=(const edit_owner&) = delete;

    // The lines as laid out.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        const auto& st = state->line_starts;
        for (size_t i = 0; i < st.size(); ++i) {
            const size_t end = i + 1 < st.size() ? st[i + 1] : text.size();
            out.push_back(text.substr(st[i], end - st[i]));
        }
        return out;
    }
    void select(int a, int b) { EDIT_set_selection(state, a, b); }
    int start() const { return state->sel_start; }
    int end() const { return state->sel_end; }

    static edit_owner& of(EDIT_state* s) { return *static_cast<edit_owner*>(s->owner); }
    static float width_of(const char* b, const char* e)
    {
        float w = 0;
        for (const char* p = b; p < e; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if ((c & 0xC0) != 0x80 && c != '\n' && c != '\r')
                w += 1.0f;
        }
        return w;
    }

    static EDIT_callbacks callbacks()
    {
        EDIT_callbacks cb{};
        cb.bounds = [](EDIT_state* s, EDIT_rect* r) { *r = of(s).box; };
        cb.layout_bounds = [](EDIT_state* s, EDIT_rect* r) {
            const edit_owner& o = of(s);
            *r = {o.box.left - o.scroll[0], o.box.bottom - o.scroll[1], o.box.right - o.scroll[0],
                  o.box.top - o.scroll[1]};
        };
        cb.set_height = [](EDIT_state* s, float h) { of(s).height = h; };
        cb.set_scroll = [](EDIT_state* s, const float xy[2]) {
            of(s).scroll[0] = xy[0];
            of(s).scroll[1] = xy[1];
            ++of(s).scroll_calls;
        };
        cb.get_text = [](EDIT_state* s, const char** b, const char** e) {
            *b = of(s).text.data();
            *e = *b + of(s).text.size();
        };
        cb.replace = [](EDIT_state* s, int from, int to, const char* b, const char* e) {
            of(s).text.replace(from, to - from, b && e > b ? std::string(b, e) : std::string());
        };
        cb.line_height = [](EDIT_state*) { return 11.0f; };
        cb.measure = [](EDIT_state* s, const char* b, const char* e) {
            of(s).measured += e - b;
            return width_of(b, e);
        };
        cb.fit_prefix = [](EDIT_state*, const char* b, const char* e, float w) {
            const char* p = b;
            while (p < e) {
                const char* n = EDIT_utf8_next(b, p, e);
                if (width_of(b, n) > w + 0.5f)   // nearest character edge
                    break;
                p = n;
            }
            return static_cast<int>(p - b);
        };
        cb.fit_suffix = [](EDIT_state*, const char*, const char*, float) { return 0; };
        cb.draw_text = [](EDIT_state* s, const char* b, const char* e, float, float) {
            of(s).drawn.emplace_back(b, e);
        };
        cb.draw_selection = [](EDIT_state* s, const EDIT_rect* r) { of(s).rects.push_back(*r); };
        cb.word_end = [](EDIT_state*, const char* p, const char* e) { return EDIT_word_end(p, e); };
        cb.next_char_ptr = [](EDIT_state* s, const char* p) {
            const std::string& t = of(s).text;
            return EDIT_utf8_next(t.data(), p, t.data() + t.size());
        };
        cb.next_char = [](EDIT_state* s, int o) { return EDIT_utf8_next_offset(of(s).text, o); };
        cb.prev_char = [](EDIT_state* s, int o) { return EDIT_utf8_prev_offset(of(s).text, o); };
        return cb;
    }
};
