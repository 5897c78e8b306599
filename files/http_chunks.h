// http_chunks: the decoder of an HTTP/1.1 body sent in the chunked transfer
// coding. It takes whatever bytes arrived, reports how many it consumed and
// which of them are body data, and keeps only its place between calls (no
// buffer): sizes in hexadecimal, extensions ignored, the trailer read and
// dropped, done at the last chunk. One decoder a body; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Where the decoder stands; each state says what it waits for and what
// comes next.
enum HTTP_chunk_state : uint8_t {
    HTTP_CHUNK_SIZE_FIRST,  // the first hex digit of a chunk size; then SIZE
    HTTP_CHUNK_SIZE,        // more hex digits; blanks or ";" go to EXT, CR to SIZE_LF
    HTTP_CHUNK_EXT,         // an extension, ignored up to the CR; then SIZE_LF
    HTTP_CHUNK_SIZE_LF,     // the LF of the size line; then DATA, or TRAILER after size 0
    HTTP_CHUNK_DATA,        // the chunk's data bytes (`left` of them); then DATA_CR
    HTTP_CHUNK_DATA_CR,     // the CR after the data; then DATA_LF
    HTTP_CHUNK_DATA_LF,     // the LF after it; then SIZE_FIRST
    HTTP_CHUNK_TRAILER,     // a trailer line's first byte: CR ends the body (END_LF), else FIELD
    HTTP_CHUNK_FIELD,       // a trailer field, dropped up to its CR; then FIELD_LF
    HTTP_CHUNK_FIELD_LF,    // the LF of a trailer field; then TRAILER
    HTTP_CHUNK_END_LF,      // the LF of the empty line that ends the body; then DONE
    HTTP_CHUNK_DONE,        // the body is whole; nothing more is consumed
    HTTP_CHUNK_FAILED       // the coding is broken (see `code`); nothing more is consumed
};

// Why a decoder failed; its text comes from HTTP_chunk_text.
enum HTTP_chunk_code : uint8_t {
    HTTP_CHUNK_OK = 0,
    HTTP_CHUNK_BAD_SIZE,    // a size line that does not begin with a hex digit
    HTTP_CHUNK_HUGE_SIZE,   // a size too large to count
    HTTP_CHUNK_BAD_LINE,    // a byte where a line had to end (a chunk longer than said, say)
    HTTP_CHUNK_LONG_LINE,   // a size line or the trailer without end
};

struct HTTP_chunk_decoder {
    HTTP_chunk_state state = HTTP_CHUNK_SIZE_FIRST;
    HTTP_chunk_code code = HTTP_CHUNK_OK;
    uint64_t left = 0;      // the size being read, then the data bytes still to come
    size_t line = 0;        // bytes of the current size line or of the trailer so far
};

// Consumes bytes of `data` (size bytes) up to and including the end of the
// first stretch of chunk data in them, or all of them when none comes, or
// up to the end of the body. *body and *body_size give that stretch (its
// bytes are the last ones consumed; size 0: none). Returns the count
// consumed; stops early only at DONE or FAILED.
size_t HTTP_chunks_take(HTTP_chunk_decoder& d, const char* data, size_t size, const char** body,
                        size_t* body_size);

// The decoder has read the whole body, trailer included.
inline bool HTTP_chunks_done(const HTTP_chunk_decoder& d) { return d.state == HTTP_CHUNK_DONE; }

// English text of a failure, for the log.
const char* HTTP_chunk_text(HTTP_chunk_code code);
