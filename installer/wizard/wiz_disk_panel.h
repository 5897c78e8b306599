// The disk-space panel of Pick Destination: the size and free space of the
// disk that will hold INST_install_path, the kilobytes the plan installs
// (INST_totals), and whether that fits. Asked anew and drawn every frame
// it is shown; keeps nothing. The disk query is a seam tests replace.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

// Asks about the disk holding the folder above `path`: total and free bytes
// of the caller. 0 or a FILE_error code; FILE_disk_space unless replaced.
using INST_disk_query_fn = int (*)(const std::string& path, uint64_t* total_bytes, uint64_t* free_bytes);
extern INST_disk_query_fn INST_disk_query_hook;

// The panel's text into `text` (translated, the sizes in kilobytes of
// 1000 bytes, then a blank line and `enough` or `too_little`) and its
// answer: true when the kilobytes needed are fewer than the free ones, and
// then the sentence is `enough` (equal figures do not fit: one test decides
// both). A disk that cannot be asked gives an empty text and true.
bool INST_disk_panel_text(const std::string& enough, const std::string& too_little, std::string& text);

// Draws INST_disk_panel_text's text under the body and returns its answer;
// the two sentences come translated.
bool INST_screen_disk_panel(const std::string& enough, const std::string& too_little);
