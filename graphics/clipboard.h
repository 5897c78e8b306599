// The clipboard: blocks of bytes in the formats the program knows (only
// "text" here, the desktop's plain text, at index 0), and the two text
// operations of cut, copy and paste. The text is the program's UTF-8 bytes,
// exchanged without conversion; a text block is its characters and one
// terminating zero. Owns the format list, filled on first text use. Needs
// the window (the video system running). Main thread only; nothing is logged.
#pragma once

#include <string>
#include <vector>

// The format list: names in the program and the system's format ids.
struct CLIP_formats_rec {
    std::vector<std::string> names;
    std::vector<int> ids;
};
extern CLIP_formats_rec CLIP_formats;

// The clipboard's byte size in format `index`; 0 when it holds none or it
// cannot be read.
int CLIP_data_size(int index);

// Copies the clipboard's data in format `index` into `dest` only when its
// size is exactly `size`; false otherwise, with `dest` untouched.
bool CLIP_get_data(int index, int size, void* dest);

// Empties the clipboard and puts `count` blocks on it, block i in format
// indices[i]; true when all were put (blocks put before a failure stay).
bool CLIP_set_data(int count, const int* indices, const int* sizes, const void* const* data);

// The clipboard's text; false, with `out` unchanged, when it holds none.
// An empty text reads as none.
bool CLIP_get_text(std::string& out);

// Puts `text` on the clipboard; the result is not reported.
void CLIP_set_text(const std::string& text);
