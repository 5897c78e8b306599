// The desktop's clipboard as plain text: the program's UTF-8 bytes go out
// and come in as they are, without conversion. Needs the video system
// running (a window owns what the program puts there and hands it to other
// programs while the event pump runs). No state of its own. Main thread only.
#pragma once

#include <string>

// True when the clipboard holds text; an empty text reads as none.
bool PLAT_clipboard_has_text();

// The clipboard's text; false, with `out` untouched, when it holds none or
// it cannot be read.
bool PLAT_clipboard_get_text(std::string& out);

// Puts `text` on the clipboard; false when the system refuses it.
bool PLAT_clipboard_set_text(const std::string& text);
