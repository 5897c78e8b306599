// http_answer: the status line, field lines and framing of an answer, and
// its body into the file.
#include "files/http_answer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/hl_utils.h"
#include "files/file_error.h"
#include "files/file_path.h"

bool HTTP_name_less::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

static bool http_is_ows(char ch)
{
    return ch == ' ' || ch == '\t';
}

// `text` without the blanks and tabs at either end.
static std::string_view http_trim(std::string_view text)
{
    while (!text.empty() && http_is_ows(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && http_is_ows(text.back()))
        text.remove_suffix(1);
    return text;
}

// Whether `text` is `lower` (in lower case) in any case.
static bool http_same_name(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// Refuses the answer for `why` (EPROTO): the server sent a status line,
// field lines or a coding this client will not guess at.
static void http_refuse(HTTP_connection& c, std::string why)
{
    c.os_error = EPROTO;
    c.refusal = std::move(why);
}

static bool http_is_digit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Most bytes of a refused status line that its refusal quotes.
static const size_t http_quoted_line = 80;

// The first line of an answer's block: "HTTP/1.", a digit, a blank and a
// status of three digits from 100 on, then a blank and the reason (which
// may be empty) or the line's end. Anything else refuses the answer.
static void http_status_line(HTTP_connection& c, const char* line, size_t n)
{
    const bool ok = n >= 12 && std::memcmp(line, "HTTP/1.", 7) == 0 && http_is_digit(line[7]) &&
                    line[8] == ' ' && http_is_digit(line[9]) && http_is_digit(line[10]) &&
                    http_is_digit(line[11]) && (n == 12 || line[12] == ' ') && line[9] != '0';
    if (!ok) {
        const std::string_view shown(line, std::min(n, http_quoted_line));
        http_refuse(c, "the answer's first line \"" + std::string(shown) + (n > shown.size() ? "..." : "") +
                           "\" is no status line");
        return;
    }
    c.status = HL_text_to_int(std::string_view(line + 9, 3));
    c.reason.assign(n > 13 ? std::string(line + 13, n - 13) : std::string());
}

// Whether values of the field `name` are weighed all together, as one list:
// repeating one of these fields adds to it.
static bool http_list_field(std::string_view name)
{
    return http_same_name(name, "content-length") || http_same_name(name, "transfer-encoding") ||
           http_same_name(name, "content-encoding");
}

// One whole field line (folds undone): a name, ":" and a value whose
// surrounding blanks and tabs are optional whitespace. A name that ends in
// a blank or tab refuses the answer: read otherwise, a length or coding
// would not be what the server meant. A line without a colon is passed over.
static void http_field_line(HTTP_connection& c, const std::string& line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return;
    if (colon > 0 && http_is_ows(line[colon - 1])) {
        http_refuse(c, "a field name in the header block ends in a blank before its colon");
        return;
    }
    const std::string_view value = http_trim(std::string_view(line).substr(colon + 1));
    std::string name = line.substr(0, colon);
    auto known = c.headers.find(name);
    if (known == c.headers.end())
        c.headers.emplace(std::move(name), std::string(value));
    else if (http_list_field(name))
        known->second.append(", ").append(value);   // one list: every item is weighed
}

// Reads the field line held in c.field_line, now that the line after it
// shows that nothing more is folded onto it.
static void http_take_field_line(HTTP_connection& c)
{
    if (c.field_line.empty())
        return;
    http_field_line(c, c.field_line);
    c.field_line.clear();
}

// One complete header-block line (without its CR LF): the status line
// first, then field lines. A field line is held until the next line, which
// may fold onto it: a line that begins with a blank or tab continues the
// one before, the fold (with the blanks and tabs around it) read as one
// blank. Such a line right after the status line, where no field line can
// be continued, refuses the answer.
static void http_header_line(HTTP_connection& c, const char* line, size_t n)
{
    if (c.status == 0) {
        http_status_line(c, line, n);
        return;
    }
    if (n > 0 && http_is_ows(line[0])) {
        if (c.field_line.empty()) {
            http_refuse(c, "the header block begins with a folded line");
            return;
        }
        while (!c.field_line.empty() && http_is_ows(c.field_line.back()))
            c.field_line.pop_back();
        c.field_line.append(1, ' ').append(http_trim(std::string_view(line, n)));
        return;
    }
    http_take_field_line(c);
    if (c.os_error == 0)
        c.field_line.assign(line, n);
}

// Calls `each` with every element of the list `value` that is not empty,
// its surrounding blanks and tabs trimmed, until `each` returns false.
template <typename Each>
static void http_list_elements(std::string_view value, Each each)
{
    while (!value.empty()) {
        const size_t comma = std::min(value.find(','), value.size());
        const std::string_view item = http_trim(value.substr(0, comma));
        if (!item.empty() && !each(item))
            return;
        value.remove_prefix(std::min(comma + 1, value.size()));
    }
}

// Whether a Transfer-Encoding value is the chunked coding alone (any case),
// empty list elements aside.
static bool http_is_chunked(const std::string& coding)
{
    int codings = 0;
    bool chunked = false;
    http_list_elements(coding, [&](std::string_view item) {
        chunked = ++codings == 1 && http_same_name(item, "chunked");
        return true;
    });
    return chunked && codings == 1;
}

// The first content coding of c's answer other than identity, empty list
// elements aside; "" when it has none.
static std::string_view http_content_coding(const HTTP_connection& c)
{
    auto field = c.headers.find("Content-Encoding");
    std::string_view coding;
    if (field != c.headers.end())
        http_list_elements(field->second, [&](std::string_view item) {
            if (http_same_name(item, "identity"))
                return true;
            coding = item;
            return false;
        });
    return coding;
}

// The length a Content-Length value gives: one plain decimal number below
// 2^63, or a list of the same number (the field repeated, as HTTP allows);
// -1 for anything else (empty, a sign, hexadecimal, junk after the digits,
// too large, or two lengths that differ).
static int64_t http_parse_length(std::string_view value)
{
    int64_t length = -1;
    for (;;) {
        const size_t comma = std::min(value.find(','), value.size());
        const std::string_view item = http_trim(value.substr(0, comma));
        int64_t n = 0;
        for (char ch : item) {
            if (ch < '0' || ch > '9' || n > (INT64_MAX - (ch - '0')) / 10)
                return -1;
            n = n * 10 + (ch - '0');
        }
        if (item.empty() || (length >= 0 && n != length))
            return -1;
        length = n;
        if (comma == value.size())
            return length;
        value.remove_prefix(comma + 1);
    }
}

// Reads how the final answer's body ends: the chunked coding, else its
// Content-Length, else the end of the stream. False when the framing is one
// this client does not read: a transfer coding other than chunked alone, or
// a Content-Length that says nothing clear.
static bool http_read_framing(HTTP_connection& c)
{
    auto coding = c.headers.find("Transfer-Encoding");
    if (coding != c.headers.end()) {
        c.chunked = http_is_chunked(coding->second);
        return c.chunked;
    }
    auto length = c.headers.find("Content-Length");
    if (length == c.headers.end())
        return true;
    c.content_length = http_parse_length(length->second);
    return c.content_length >= 0;
}

// Whether c's status says its answer has no body, whatever its fields say.
static bool http_bodiless(const HTTP_connection& c)
{
    return c.status == 204 || c.status == 304;
}

// The empty line that ends a header block: a final answer (status 200 or
// more) completes it, reads how its body ends and opens the destination. An
// interim answer's fields go with it, and a new status line begins the
// next block. A 2xx answer in a content coding other than identity (which
// the request never asks for), or a framing this client does not read,
// fails the answer (EPROTO) before a file is made: its bytes are not the
// file. A 204 or 304 ends here, with no file: it holds none.
static void http_end_of_headers(HTTP_connection& c)
{
    if (c.status == 0) {
        http_status_line(c, "", 0);   // an empty line where the status line belongs
        return;
    }
    http_take_field_line(c);
    if (c.os_error != 0)
        return;
    if (c.status < 200) {
        c.headers.clear();   // an interim answer; the final one follows
        c.status = 0;
        c.reason.clear();
        return;
    }
    c.headers_complete = true;
    if (http_bodiless(c)) {
        c.content_length = 0;
        return;
    }
    if (const std::string_view coding = http_content_coding(c); !coding.empty() && c.status <= 299) {
        http_refuse(c, "the content coding " + std::string(coding) + " is not read");
        return;
    }
    if (!http_read_framing(c)) {
        c.os_error = EPROTO;
        return;
    }
    if (!c.destination.empty()) {
        errno = 0;
        c.file = std::fopen(c.destination.c_str(), "wb");
        if (!c.file)
            c.os_error = errno ? errno : FILE_ERR_OPEN_READ;
    }
}

// One pass of the header scan over c.pending: consumes complete lines until
// the empty line (which ends the pass) or the end of the bytes. True when it
// ended at an empty line.
static bool http_scan_headers(HTTP_connection& c)
{
    const char* b = c.pending.data();
    const size_t n = c.pending.size();
    size_t start = 0;
    size_t i = std::max<size_t>(c.scan_from, 1);
    bool ended = false;
    while (start + i < n) {
        if (b[start + i - 1] == '\r' && b[start + i] == '\n') {
            if (i == 1) {
                if (c.header_bytes + start + 2 > HTTP_header_limit) {
                    c.os_error = EMSGSIZE;   // ended, but past the cap all the same
                    break;
                }
                http_end_of_headers(c);
                start = c.os_error != 0 && !c.headers_complete ? n : start + 2;   // refused: nothing kept
                ended = true;
                break;
            }
            http_header_line(c, b + start, i - 1);
            if (c.os_error != 0) {
                start = n;   // refused: nothing of this answer is kept
                break;
            }
            start += i + 1;
            i = 1;
            continue;
        }
        ++i;
    }
    c.pending.erase(0, start);
    c.header_bytes += start;
    c.scan_from = ended ? 1 : std::max<size_t>(i, 1);
    return ended;
}

// Marks a body that passed what it may hold: the announced length or the
// caller's limit. The download fails; the bytes past it are dropped.
static void http_overrun(HTTP_connection& c)
{
    c.overrun = true;
    if (c.os_error == 0)
        c.os_error = EFBIG;
}

// Body bytes into the open file, never past the announced length or the
// body limit.
static void http_write_body(HTTP_connection& c, const char* data, size_t size)
{
    int64_t room = c.body_limit - c.received;
    if (c.content_length >= 0)
        room = std::min(room, c.content_length - c.received);
    size_t take = size;
    if (int64_t(size) > room) {
        take = size_t(std::max<int64_t>(room, 0));
        http_overrun(c);
    }
    c.received += int64_t(take);
    errno = 0;
    if (take > 0 && std::fwrite(data, 1, take, c.file) < take && c.os_error == 0)
        c.os_error = errno ? errno : FILE_ERR_NET_WRITE_FILE;
}

// Chunked body bytes: decoded into the file. At the last chunk the body's
// length becomes what was decoded; a byte past it, or a broken coding, fails.
static void http_take_chunked(HTTP_connection& c, const char* data, size_t size)
{
    while (size > 0 && !c.overrun) {
        if (HTTP_chunks_done(c.chunks)) {
            http_overrun(c);   // past the last chunk: dropped
            break;
        }
        const char* body = nullptr;
        size_t body_size = 0;
        const size_t used = HTTP_chunks_take(c.chunks, data, size, &body, &body_size);
        if (body_size > 0)
            http_write_body(c, body, body_size);
        data += used;
        size -= used;
        if (c.chunks.state == HTTP_CHUNK_FAILED) {
            if (c.os_error == 0)
                c.os_error = EPROTO;
            return;
        }
    }
    if (HTTP_chunks_done(c.chunks))
        c.content_length = c.received;
}

// Body bytes into the open file, as the answer's framing says.
static void http_take_body(HTTP_connection& c, const char* data, size_t size)
{
    if (c.chunked)
        http_take_chunked(c, data, size);
    else
        http_write_body(c, data, size);
}

// Whether c's answer has all of its body (none, for a 204 or 304) and no
// file open: what comes after is past its end.
static bool http_past_end(const HTTP_connection& c)
{
    return c.headers_complete && !c.file && c.content_length >= 0 && c.received >= c.content_length;
}

void HTTP_answer_begin(HTTP_connection& c, const std::string* destination)
{
    c.pending.clear();
    c.scan_from = 1;
    c.header_bytes = 0;
    c.headers.clear();
    c.content_length = -1;
    c.status = 0;
    c.reason.clear();
    c.received = 0;
    c.body_limit = INT64_MAX;
    c.overrun = false;
    c.ended = false;
    c.chunked = false;
    c.chunks = HTTP_chunk_decoder{};
    c.refusal.clear();
    c.field_line.clear();
    c.answered = false;
    c.headers_complete = false;
    c.os_error = 0;
    if (c.file)
        std::fclose(c.file);   // not reached by the poller; never leak a stream
    c.file = nullptr;
    c.destination.clear();
    if (destination) {
        c.destination = *destination;
        FILE_make_absolute(c.destination);
    }
}

void HTTP_take_bytes(HTTP_connection& c, const char* data, size_t size)
{
    c.answered = c.answered || size > 0;
    if (c.overrun || c.os_error != 0)
        return;   // failed already: nothing more is kept
    if (http_past_end(c)) {
        if (size > 0)
            http_overrun(c);   // past the announced length: dropped
        return;
    }
    if (c.headers_complete && c.file && c.pending.empty()) {
        c.last_activity = HTTP_now();   // the common case: straight to the file
        http_take_body(c, data, size);
    } else {
        c.pending.append(data, size);
        if (!c.headers_complete) {
            // An interim answer's block ended: the final answer may have come
            // in the same receive, and no further one need follow.
            while (http_scan_headers(c) && !c.headers_complete && !c.pending.empty()) {
            }
            if (!c.headers_complete) {
                if (c.header_bytes + c.pending.size() > HTTP_header_limit && c.os_error == 0) {
                    c.os_error = EMSGSIZE;
                    c.pending.clear();
                }
                return;
            }
        }
        c.last_activity = HTTP_now();
        if (c.os_error != 0)
            c.pending.clear();   // the header block refused the answer: its body is not kept
        else if (http_past_end(c) && !c.pending.empty()) {
            http_overrun(c);   // past the body's end: dropped
            c.pending.clear();
        }
        if (c.file && !c.pending.empty()) {
            http_take_body(c, c.pending.data(), c.pending.size());
            c.pending.clear();
        }
    }
    if (c.file && (c.content_length == c.received || c.overrun)) {
        // The last buffered bytes reach the disk here: a failed close is a
        // failed write, never a finished download.
        errno = 0;
        if (std::fclose(c.file) != 0 && c.os_error == 0)
            c.os_error = errno ? errno : FILE_ERR_NET_WRITE_FILE;
        c.file = nullptr;
    }
}

void HTTP_take_end(HTTP_connection& c)
{
    c.ended = true;
}

bool HTTP_cut_short(const HTTP_connection& c)
{
    if (!c.ended)
        return false;
    if (!c.headers_complete || (c.chunked && !HTTP_chunks_done(c.chunks)))
        return true;
    return c.content_length >= 0 && c.received < c.content_length;
}
