// The clipboard over the platform's plain-text clipboard.
#include "graphics/clipboard.h"

#include <cstring>

#include "platform/plat_clipboard.h"

CLIP_formats_rec CLIP_formats;

// The system's plain-text format.
static const int clip_text_format = 1;

// Runs its body only while the list is empty, so repeated calls add no duplicates. Names and ids
// are parallel: one entry is pushed to each.
static void clip_make_formats()
{
    if (!CLIP_formats.names.empty())
        return;
    CLIP_formats.names.push_back("text");
    CLIP_formats.ids.push_back(clip_text_format);
}

// Until the format list is filled every index fails here, so the block functions then report no
// data.
static bool clip_is_text(int index)
{
    return index >= 0 && index < int(CLIP_formats.ids.size()) &&
           CLIP_formats.ids[size_t(index)] == clip_text_format;
}

int CLIP_data_size(int index)
{
    std::string text;
    if (!clip_is_text(index) || !PLAT_clipboard_has_text() || !PLAT_clipboard_get_text(text))
        return 0;
    // Counts the terminating zero, so "abc" gives 4.
    return int(text.size()) + 1;
}

// Reads the clipboard afresh. If the text changed length since CLIP_data_size was called, the
// exact size test refuses it instead of writing past the caller's buffer.
bool CLIP_get_data(int index, int size, void* dest)
{
    std::string text;
    if (!clip_is_text(index) || !PLAT_clipboard_has_text() || !PLAT_clipboard_get_text(text) ||
        size != int(text.size()) + 1)
        return false;
    std::memcpy(dest, text.c_str(), size_t(size));
    return true;
}

bool CLIP_set_data(int count, const int* indices, const int* sizes, const void* const* data)
{
    // No blocks means just emptying, done by setting an empty text.
    if (count <= 0)
        return PLAT_clipboard_set_text("");
    for (int i = 0; i < count; ++i) {
        if (!clip_is_text(indices[i]) || sizes[i] < 0)
            return false;
        // The block's text ends at its first zero (or at its end).
        const char* bytes = static_cast<const char*>(data[i]);
        // A block {'a', 'b', 0, 'c'} puts "ab"; a block without a zero is used whole.
        const void* zero = std::memchr(bytes, 0, size_t(sizes[i]));
        const size_t n = zero ? size_t(static_cast<const char*>(zero) - bytes) : size_t(sizes[i]);
        if (!PLAT_clipboard_set_text(std::string(bytes, n)))
            return false;
    }
    return true;
}

bool CLIP_get_text(std::string& out)
{
    clip_make_formats();
    if (!PLAT_clipboard_has_text())
        return false;
    const int n = CLIP_data_size(0);
    if (n <= 0)
        return false;
    std::vector<char> buffer(size_t(n), 0);
    if (!CLIP_get_data(0, n, buffer.data()))
        return false;
    // Drops the terminating zero that the size includes.
    out.assign(buffer.data(), size_t(n - 1));
    return true;
}

void CLIP_set_text(const std::string& text)
{
    clip_make_formats();
    const int index = 0;
    // Includes the zero from c_str. Text with an embedded zero is cut there by CLIP_set_data.
    const int size = int(text.size()) + 1;
    const void* data = text.c_str();
    CLIP_set_data(1, &index, &size, &data);
}
