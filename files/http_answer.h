// http_answer: the reader of an HTTP/1.1 answer as its bytes arrive on a
// connection: the status line, the field lines (folds undone, list fields
// weighed as one), how the body is framed, and the body into the
// connection's file, plain or decoded from the chunked coding. It keeps its
// place in the connection's answer fields and owns no state of its own; the
// client's pump and the parser tests feed it, one caller a connection.
#pragma once

#include <cstddef>
#include <string>

#include "files/http.h"

// Most header-block bytes (interim answers included) an answer may send
// before its body; a peer that sends more fails the download instead of
// filling memory, whether in one endless line or in many short ones.
constexpr size_t HTTP_header_limit = 256 * 1024;

// Readies c for the answer to its next request: every answer field as
// before any answer came, a file still open closed, and the body to go to
// `destination` (made absolute; null: the body is not stored).
// HTTP_send_request calls it; so does a test that feeds an answer alone.
void HTTP_answer_begin(HTTP_connection& c, const std::string* destination);

// Consumes received bytes: the header scan, then the body into the file.
// The pump calls it after each read; a test feeds it directly.
void HTTP_take_bytes(HTTP_connection& c, const char* data, size_t size);

// Records that the peer ended its stream (the pump does so on reading the
// end).
void HTTP_take_end(HTTP_connection& c);

// True when the peer ended its stream before the answer was whole: before
// the end of its header block, or before its body reached its
// Content-Length or its last chunk. GetStat then gives HTTP_stat_done (the
// socket closed), so the poller fails the download at once. A body with neither a
// Content-Length nor the chunked coding is not cut short by the end: it never
// completes, and only the idle limit ends it.
bool HTTP_cut_short(const HTTP_connection& c);
