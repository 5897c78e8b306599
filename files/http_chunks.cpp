// http_chunks: the chunked-coding decoder, one byte of framing at a time and
// the data in stretches.
#include "files/http_chunks.h"

#include <algorithm>

// A size line (digits and extension) and a trailer are short in practice;
// a peer that sends one without end fails instead of being read forever.
static const size_t chunk_size_line_limit = 4096;
static const size_t chunk_trailer_limit = 65536;

static int chunk_hex_value(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

static void chunk_fail(HTTP_chunk_decoder& d, HTTP_chunk_code code)
{
    d.state = HTTP_CHUNK_FAILED;
    d.code = code;
}

// One more byte of the current size line or trailer; false (and failed)
// past its limit.
static bool chunk_count_line(HTTP_chunk_decoder& d, size_t limit)
{
    if (++d.line <= limit)
        return true;
    chunk_fail(d, HTTP_CHUNK_LONG_LINE);
    return false;
}

// A byte that must be `want` and then leads to `next`.
static void chunk_expect(HTTP_chunk_decoder& d, char ch, char want, HTTP_chunk_state next)
{
    if (ch == want)
        d.state = next;
    else
        chunk_fail(d, HTTP_CHUNK_BAD_LINE);
}

// The end of a size line: data follows, or the trailer after size 0.
static void chunk_size_line_ended(HTTP_chunk_decoder& d)
{
    d.line = 0;
    d.state = d.left == 0 ? HTTP_CHUNK_TRAILER : HTTP_CHUNK_DATA;
}

static void chunk_size_digit(HTTP_chunk_decoder& d, char ch)
{
    const int v = chunk_hex_value(ch);
    if (v >= 0) {
        if (d.left > (UINT64_MAX >> 8))
            return chunk_fail(d, HTTP_CHUNK_HUGE_SIZE);
        d.left = d.left * 16 + uint64_t(v);
        d.state = HTTP_CHUNK_SIZE;
    } else if (d.state == HTTP_CHUNK_SIZE_FIRST) {
        chunk_fail(d, HTTP_CHUNK_BAD_SIZE);
    } else if (ch == '\r') {
        d.state = HTTP_CHUNK_SIZE_LF;
    } else if (ch == ';' || ch == ' ' || ch == '\t') {
        d.state = HTTP_CHUNK_EXT;
    } else {
        chunk_fail(d, HTTP_CHUNK_BAD_SIZE);
    }
}

// One framing byte (any state but DATA, DONE and FAILED).
static void chunk_frame_byte(HTTP_chunk_decoder& d, char ch)
{
    switch (d.state) {
    case HTTP_CHUNK_SIZE_FIRST:
    case HTTP_CHUNK_SIZE:
        if (chunk_count_line(d, chunk_size_line_limit))
            chunk_size_digit(d, ch);
        break;
    case HTTP_CHUNK_EXT:
        if (chunk_count_line(d, chunk_size_line_limit) && ch == '\r')
            d.state = HTTP_CHUNK_SIZE_LF;
        break;
    case HTTP_CHUNK_SIZE_LF:
        if (ch == '\n')
            chunk_size_line_ended(d);
        else
            chunk_fail(d, HTTP_CHUNK_BAD_LINE);
        break;
    case HTTP_CHUNK_DATA_CR: chunk_expect(d, ch, '\r', HTTP_CHUNK_DATA_LF); break;
    case HTTP_CHUNK_DATA_LF: chunk_expect(d, ch, '\n', HTTP_CHUNK_SIZE_FIRST); break;
    case HTTP_CHUNK_TRAILER:
        if (chunk_count_line(d, chunk_trailer_limit))
            d.state = ch == '\r' ? HTTP_CHUNK_END_LF : HTTP_CHUNK_FIELD;
        break;
    case HTTP_CHUNK_FIELD:
        if (chunk_count_line(d, chunk_trailer_limit) && ch == '\r')
            d.state = HTTP_CHUNK_FIELD_LF;
        break;
    case HTTP_CHUNK_FIELD_LF: chunk_expect(d, ch, '\n', HTTP_CHUNK_TRAILER); break;
    case HTTP_CHUNK_END_LF: chunk_expect(d, ch, '\n', HTTP_CHUNK_DONE); break;
    default: break;
    }
}

size_t HTTP_chunks_take(HTTP_chunk_decoder& d, const char* data, size_t size, const char** body,
                        size_t* body_size)
{
    *body = data;
    *body_size = 0;
    size_t at = 0;
    while (at < size && d.state != HTTP_CHUNK_DONE && d.state != HTTP_CHUNK_FAILED) {
        if (d.state == HTTP_CHUNK_DATA) {
            const size_t take = size_t(std::min<uint64_t>(d.left, size - at));
            *body = data + at;
            *body_size = take;
            d.left -= take;
            if (d.left == 0)
                d.state = HTTP_CHUNK_DATA_CR;
            return at + take;
        }
        chunk_frame_byte(d, data[at++]);
    }
    return at;
}

const char* HTTP_chunk_text(HTTP_chunk_code code)
{
    switch (code) {
    case HTTP_CHUNK_OK: return "no error";
    case HTTP_CHUNK_BAD_SIZE: return "a chunk size line is not a hexadecimal size";
    case HTTP_CHUNK_HUGE_SIZE: return "a chunk size is too large";
    case HTTP_CHUNK_BAD_LINE: return "a chunk or its size line does not end where it should";
    case HTTP_CHUNK_LONG_LINE: return "a chunk size line or the trailer has no end";
    }
    return "unknown";
}
