// Fuzz target for the text-editing engine: a random start text, then a
// random sequence of keys, typed and pasted bytes and ranges replaced by
// pasted bytes (up to the whole input, which may be 200 KB), clicks, drags,
// selection sets, box changes and draws. After every step the text is valid UTF-8, the selection lies
// inside it on character starts, and the layout covers the text from 0 in
// rising order. Layout work is linear in the text, so a long paste without
// a blank runs in a blink; a quadratic layout shows as a timeout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/edit_owner.h"
#include "tests/support/fuzz_support.h"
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
    // Two bytes: a length in pairs of bytes.
    size_t length() { return (static_cast<size_t>(byte()) << 8 | byte()) * 2; }
    // Two bytes: an offset anywhere in `text` or a little past either end.
    int offset(const std::string& text)
    {
        const int v = static_cast<int>(static_cast<size_t>(byte()) << 8 | byte());
        return v % (static_cast<int>(text.size()) + 9) - 4;
    }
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

// Each step may lay the whole text out again: an input stops once its
// steps have gone over this many bytes of text in all.
constexpr size_t fuzz_work_limit = 1'000'000;

// The seeds: a paste of 100,000 characters without a blank (op 9 with a
// length of 50,000 pairs of bytes) into "ab " in a box 21 wide, then a few
// Backspaces; the same replacing a selection (op 5), with blanks and line
// ends, and invalid bytes; and a few short edits.
void fuzz_seed(const std::string& corpus)
{
    std::string paste = {3, 'a', 'b', ' ', 20, 9, '\xC3', '\x50'};
    paste += std::string(100000, 'x') + std::string(8, '\0');
    fuzz_write_seed(corpus, "long_paste", paste);
    std::string over = {3, 'a', 'b', ' ', 20, 5, 0, 1, 0, 2, '\x75', '\x30'};
    for (int i = 0; over.size() < 12 + 60000; ++i)
        over += i % 97 == 0 ? "\r\n" : i % 13 == 0 ? " " : i % 61 == 0 ? "\xFF\xC3" : "w\xC3\xA9";
    over.resize(12 + 60000);
    fuzz_write_seed(corpus, "paste_over_selection", over + std::string(8, '\0'));
    const std::string edits = {5, 'h', 'e', 'l', 'l', 'o', 3, 2, 3, ' ', 'w', 'o', 0, 1, 3, 4, 2, 8, 0, 30, 7, 2};
    fuzz_write_seed(corpus, "short_edits", edits);
}

}   // namespace

// Unless the command line says otherwise, inputs may grow to 200 KB, and
// an input that runs 10 s (a layout that has gone quadratic) is a finding.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_prepare(argc, argv, {"-max_len=" + std::to_string(200 * 1024), "-timeout=10"}, fuzz_seed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reader in{data, data + size};
    const size_t start_len = in.byte() % 64;
    const std::string start = in.bytes(start_len);
    edit_owner o(EDIT_utf8_clean(start.data(), start.data() + start.size()), 1 + in.byte() % 40);
    check_state(o);

    for (size_t work = 0; work < fuzz_work_limit && in.more(); work += o.text.size() + 1) {
        const uint8_t op = in.byte();
        const int extend = (op >> 4) & 1;
        switch (op % 10) {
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
        case 5: {   // a range replaced, as a paste over a selection: up to 128 KB
            const int from = in.offset(o.text), to = in.offset(o.text);
            const std::string b = in.bytes(in.length());
            EDIT_replace_range(o.state, from, to, b.data(), b.data() + b.size());
            break;
        }
        case 6: {
            const int a = static_cast<int8_t>(in.byte()), b = static_cast<int8_t>(in.byte());
            EDIT_set_selection(o.state, a, b);
            break;
        }
        case 9: {   // a long paste at the caret
            const std::string b = in.bytes(in.length());
            EDIT_insert_text(o.state, static_cast<int>(b.size()), b.data(), extend);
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
