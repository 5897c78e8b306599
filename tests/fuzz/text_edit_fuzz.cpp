// Fuzz target for the text-editing engine: a random start text, then a
// random sequence of keys, typed and pasted bytes, clicks, drags, selection
// sets, box changes and draws. After every step the text is valid UTF-8,
// the selection lies inside it on character starts, and the layout covers
// the text from 0 in rising order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/edit_owner.h"
#include "ui/text_edit.h"

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

namespace {

struct reader {
    const uint8_t* p;
    const uint8_t* end;
    bool more() const { return p < end; }
    uint8_t byte() { return p < end ? *p++ : 0; }
    std::string bytes(size_t n)
    {
        n = std::min<size_t>(n, end - p);
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        return s;
    }
    float coord() { return static_cast<float>(static_cast<int8_t>(byte())) / 2.0f; }
};

bool on_boundary(const std::string& t, int off)
{
    return off == 0 || off == static_cast<int>(t.size()) ||
           (static_cast<unsigned char>(t[off]) & 0xC0) != 0x80;
}

void check_state(const edit_owner& o)
{
    const std::string& t = o.text;
    check(EDIT_utf8_valid(t.data(), t.data() + t.size()));
    const int len = static_cast<int>(t.size());
    check(0 <= o.start() && o.start() <= o.end() && o.end() <= len);
    check(on_boundary(t, o.start()) && on_boundary(t, o.end()));
    const auto& st = o.state->line_starts;
    check(!st.empty() && st[0] == 0);
    for (size_t i = 1; i < st.size(); ++i)
        check(st[i - 1] < st[i] && st[i] < len && on_boundary(t, st[i]));
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reader in{data, data + size};
    const size_t start_len = in.byte() % 64;
    const std::string start = in.bytes(start_len);
    edit_owner o(EDIT_utf8_clean(start.data(), start.data() + start.size()), 1 + in.byte() % 40);
    check_state(o);

    while (in.more()) {
        const uint8_t op = in.byte();
        const int extend = (op >> 4) & 1;
        switch (op % 9) {
        case 0:
        case 1: {   // keys, the editing ones more often
            static const int keys[] = {8, 28, 29, 30, 31};
            const uint8_t k = in.byte();
            EDIT_handle_key(o.state, k < 128 ? keys[k % 5] : k, extend);
            break;
        }
        case 2: {   // typed or pasted text, raw bytes
            const std::string b = in.bytes(in.byte() % 12);
            EDIT_insert_text(o.state, static_cast<int>(b.size()), b.data(), extend);
            break;
        }
        case 3: {
            const float x = in.coord(), y = in.coord();
            EDIT_click(o.state, x, y, extend);
            break;
        }
        case 4: {
            const float x = in.coord(), y = in.coord();
            EDIT_drag(o.state, x, y);
            break;
        }
        case 5: {
            const int from = static_cast<int8_t>(in.byte()), to = static_cast<int8_t>(in.byte());
            const std::string b = in.bytes(in.byte() % 8);
            EDIT_replace_range(o.state, from, to, b.data(), b.data() + b.size());
            break;
        }
        case 6: {
            const int a = static_cast<int8_t>(in.byte()), b = static_cast<int8_t>(in.byte());
            EDIT_set_selection(o.state, a, b);
            break;
        }
        case 7:   // the owner's box changes width
            o.box.right = o.box.left + static_cast<float>(in.byte() % 40);
            EDIT_relayout_all(o.state);
            break;
        default:
            EDIT_draw(o.state, extend);
            break;
        }
        check_state(o);
    }
    return 0;
}
