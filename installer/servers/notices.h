// Installer notices: the two alerts that end the installer when the servers
// offer something newer than it understands. Each shows an information
// alert, opens a web page, then sets the quit flag so the program ends after
// the current frame. The pages come from maker_site. State: whether pages
// are opened, and the last notice's page. Main thread only.
#pragma once

#include <string>

// "There is a newer version ..." alert, then opens `page` when it is an
// http:// or https:// address (anything else is not opened); sets the quit flag.
void INST_server_notice_newer_installer(const std::string& page);

// "... file formats that are newer than I can understand!" alert naming
// `file_path`, then opens the maker's demo page; sets the quit flag.
void INST_server_notice_newer_formats(const std::string& file_path);

// True when `text` starts with "http://" or "https://" (scheme in any case).
bool INST_is_web_address(const std::string& text);

// Whether a notice opens its web page (on at start). A run without a window
// turns it off and tells the user the page itself (INST_notice_page).
void INST_notices_open_pages(bool open);

// The web page of the last notice: the one it opened, or with pages off
// would have opened; "" before any notice and when it had none to open.
const std::string& INST_notice_page();
