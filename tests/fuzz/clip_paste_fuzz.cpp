// Fuzz target for pasted clipboard bytes: whatever another program put on
// the clipboard (invalid UTF-8, line ends, control bytes, hundreds of
// kilobytes) goes through the clipboard module (SDL's own clipboard, with
// its video system on the off-screen driver) and the text field's paste
// into the editing engine, over a selection the input chooses, then the
// field's cut to its length. Checks:
// - the clipboard gives back the bytes put there, up to a first zero byte
//   (a text block ends there), and an empty text reads as none;
// - the text stays valid UTF-8, the caret inside it on a character start,
//   and the field's cut brings it within its length;
// - the paste brings no control byte into the one line (line ends and tabs
//   come as blanks);
// - the paste's layout work is bounded by the field's length, not by the
//   clipboard (a few times what the field can hold after the paste).
//
// Input: the field's length (two bytes), its start text (a length byte and
// the bytes), the selection (two bytes), then the clipboard's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/clipboard.h"
#include "platform/plat_window.h"
#include "tests/support/edit_owner.h"
#include "tests/support/fuzz_support.h"
#include "ui/butn_field.h"
#include "ui/text_edit.h"

namespace {

std::string input_of(unsigned max_length, const std::string& start, uint8_t from, uint8_t to,
                     const std::string& clip)
{
    std::string in = {static_cast<char>(max_length & 0xFF), static_cast<char>(max_length >> 8),
                      static_cast<char>(start.size())};
    return in + start + static_cast<char>(from) + static_cast<char>(to) + clip;
}

// Seeds: the fields' lengths (the proxy host, the install name, the folder
// pop-up's path) with clipboards of every kind.
void write_seeds(const std::string& folder)
{
    std::string mixed;
    for (int i = 0; mixed.size() < 150000; ++i)
        mixed += i % 7 == 0 ? "\r\n" : i % 5 == 0 ? "\xC3\xA9" : i % 11 == 0 ? "\xFF\xE2\x82" : "abc def ";
    const struct {
        const char* name;
        std::string bytes;
    } seeds[] = {
        {"host", input_of(65, "old", 0, 3, "mirror.example.org")},
        {"name_huge", input_of(256, "Volnair 9 Demo", 5, 9, std::string(100000, 'q'))},
        {"path_mixed", input_of(4096, "/home/", 6, 6, mixed)},
        {"invalid", input_of(20, "abc", 1, 2, "\x80\x80\xF0\x9F\x98")},
        {"with_zero", input_of(64, "", 0, 0, std::string("before\0after", 12))},
        {"empty", input_of(64, "keep", 0, 4, "")},
    };
    for (const auto& s : seeds)
        fuzz_write_seed(folder, s.name, s.bytes);
}

// How many control bytes `text` holds.
size_t controls(const std::string& text)
{
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    }));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    fuzz_check(PLAT_video_start());
    fuzz_prepare(argc, argv, {"-max_len=" + std::to_string(200 * 1024)}, write_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const unsigned max_length = 1 + (data[0] | unsigned(data[1]) << 8) % 4096;
    size_t at = 3;
    const size_t start_len = std::min<size_t>(data[2], size - at);
    const std::string start(reinterpret_cast<const char*>(data + at), start_len);
    at += start_len;
    const int from = at < size ? data[at++] : 0, to = at < size ? data[at++] : 0;
    const std::string bytes(reinterpret_cast<const char*>(data + at), size - at);

    CLIP_set_text(bytes);
    std::string clip = "unchanged";
    const bool got = CLIP_get_text(clip);
    const std::string held = bytes.substr(0, bytes.find('\0'));
    fuzz_check(got == !held.empty());
    fuzz_check(got ? clip == held : clip == "unchanged");

    std::string text = EDIT_utf8_clean(start.data(), start.data() + start.size());
    text.resize(EDIT_utf8_cut(text, max_length));
    edit_owner o(text, 310);
    o.select(from % (int(text.size()) + 1), to % (int(text.size()) + 1));
    const long long before = o.measured;
    if (got)
        BTN_paste_text(o.state, clip, max_length);
    // Each byte kept of the paste may become a three-byte replacement
    // character; the layout measures the field's text a few times.
    const long long most = 3 * (static_cast<long long>(max_length) + 4) + static_cast<long long>(text.size());
    fuzz_check(o.measured - before <= 16 * (most + 8));
    const std::string& t = o.text;
    fuzz_check(EDIT_utf8_valid(t.data(), t.data() + t.size()));
    fuzz_check(controls(t) <= controls(text));
    const int caret = o.end();
    fuzz_check(caret >= 0 && caret <= int(t.size()) && (caret == int(t.size()) || (t[caret] & 0xC0) != 0x80));
    // The field keeps its length after an edit.
    o.text.resize(EDIT_utf8_cut(o.text, max_length));
    fuzz_check(t.size() <= max_length && EDIT_utf8_valid(t.data(), t.data() + t.size()));
    return 0;
}
