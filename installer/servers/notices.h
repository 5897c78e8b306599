// Installer notices: the two alerts that end the installer when the servers
// offer something newer than it understands. Each shows an information
// alert, opens a web page, then sets the quit flag so the program ends after
// the current frame. The pages come from maker_site. Main thread only.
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
