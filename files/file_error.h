// Result codes: a `FILE_error` is 0 for success, an errno value, a zip
// reader's negative code, or one of the program's own codes 20001-20019.
// `FILE_error_text` is the one place that turns a code into English text
// (never translated). Stateless; any thread.
#pragma once

#include <string>

using FILE_error = int;

// The program's own codes.
enum : int {
    FILE_ERR_ZIP_OPEN = 20001,          // a zip (or 7z) archive cannot be opened
    FILE_ERR_ZIP_SHORT_READ = 20002,    // a zip entry reads short
    FILE_ERR_ZIP_CREATE = 20003,        // a zip file cannot be created
    FILE_ERR_ZIP_WRITE = 20004,         // an extracted file writes short
    FILE_ERR_ZIP_FORK_TOO_BIG = 20005,  // a source over 2 GB cannot be compressed
    FILE_ERR_OPEN_READ = 20006,         // a file cannot be opened for reading
    FILE_ERR_NET_RECONNECT = 20007,     // internal reconnect error
    FILE_ERR_NET_BAD_STATE = 20008,     // connection in a bad state
    FILE_ERR_NET_NO_CONNECTION = 20009, // no connection could be allocated
    FILE_ERR_NET_WRITE_FILE = 20010,    // received body bytes write short
    FILE_ERR_NET_NO_SERVER = 20011,     // the host name lookup found nothing
    FILE_ERR_ZIP_CORRUPT = 20012,       // a downloaded zip file's header is bad
    FILE_ERR_ZIP_TOO_BIG = 20013,       // an archive unpacks to more than it may
    FILE_ERR_BAD_SIGNATURE = 20014,     // an unpacked file does not match its MD5
    FILE_ERR_ZIP_NO_FILE = 20015,       // an archive lacks the file it should install
    FILE_ERR_ZIP_TWICE = 20016,         // an archive holds the file it installs twice
    FILE_ERR_NET_GIVEN_UP = 20017,      // a download failed again and again on every server
    FILE_ERR_ZIP_METHOD = 20018,        // a zip entry is packed by a method the reader does not know
    FILE_ERR_ZIP_ENCRYPTED = 20019,     // a zip entry is encrypted
};

// The text of `code`: "" for 0; the table's text for a code in the table;
// else the system's text for an errno value; else "Error code <code>".
std::string FILE_error_text(FILE_error code);
