// Fuzz target for the HTTP client: the poller, and the answer reader alone
// (http_answer).
//
// The poller part: a peer of this process on a loopback port, reached as
// the proxy, answers up to three downloads in a row on connection index 3,
// each with an answer of the input (sent whole or in pieces, optionally
// padded with header lines toward the header-block limit, then the
// connection kept, ended or reset, or the peer falls silent). Time comes
// from a clock of the target that moves past the idle limit only when no
// byte can move either way, so stalls end at once.
// Checks what the installer relies on:
// - every download ends (done or failed) within a bounded number of polls;
// - the file never holds more than the caller's limit, nor more body than
//   the peer sent; a done download holds bytes the answer carried, and as
//   many as the connection counted;
// - a failed download leaves a text for the log and no connection; a done
//   one keeps its connection;
// - a header block past 256 KiB never completes;
// - an answer whose first line is no "HTTP/1.x" status line, whose next
//   line folds onto it, or whose field line (its folds undone) has a blank
//   before the colon, fails, as a 204 does; a done one is framed by no
//   transfer coding but chunked alone and has no content coding but
//   identity (empty list elements aside);
// - the peer receives each request as an absolute-URI GET of its path, and
//   no request more than twice (once more on a new connection at most).
//
// The parser part: the first answer (without padding) fed through the
// answer reader's own calls to a bare connection, whole and in pieces of
// random sizes; the body never passes the announced length, nothing is
// written before the header block ends, and once a whole feed completes
// the header block any split reads the same status, headers and body
// count; a header block refused for its status line, a fold after it or a
// blank before a colon never completes.
//
// Seeds (written into an empty corpus folder): answers with and without a
// length, chunked (the coding named in any case, with empty list
// elements), after 1xx blocks, kept and closed connections, a body past its
// limit, a stall, a header block near the limit, folded lines, status lines
// that are not, a content coding.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "files/http.h"
#include "files/http_answer.h"
#include "tests/support/core_runtime.h"
#include "tests/support/fuzz_support.h"

namespace {

// ---------------------------------------------------------------------------
// The input

// An answer's flags byte.
enum : uint8_t {
    answer_pieces = 1,   // sent 1 to 23 bytes at a time (more in a long answer)
    answer_close = 2,    // the peer ends the connection after it
    answer_reset = 4,    // ... with a reset instead of an orderly end
    answer_silent = 8,   // the peer sends nothing more on this connection (a stall)
};

struct answer {
    uint8_t flags = 0;
    size_t pad_kib = 0;   // header lines of this many KiB after the status line
    std::string bytes;
};

struct script {
    uint64_t body_limit = HTTP_no_body_limit;
    std::vector<answer> answers;   // one per download, 1 to 3
};

// Padding bytes 0xF0 and up give 240 to 270 KiB of header lines, around the
// header-block limit; the others none.
size_t pad_of(uint8_t b)
{
    return b < 0xF0 ? 0 : 240 + size_t(b - 0xF0) * 2;
}

// A limits byte, then per answer: a flags byte, a padding byte, a length
// (two bytes, little-endian) and the bytes.
script read_script(const uint8_t* data, size_t size)
{
    static const uint64_t limits[] = {HTTP_no_body_limit, 0, 1, 10, 100, 1000, 65536, 300000};
    script s;
    size_t i = 0;
    const auto byte = [&] { return i < size ? data[i++] : 0; };
    s.body_limit = limits[byte() % 8];
    while (i < size && s.answers.size() < 3) {
        answer a;
        a.flags = byte();
        a.pad_kib = pad_of(byte());
        size_t n = byte();
        n |= size_t(byte()) << 8;
        n = std::min(n, size - i);
        a.bytes.assign(reinterpret_cast<const char*>(data + i), n);
        i += n;
        s.answers.push_back(a);
    }
    return s;
}

std::string script_bytes(uint8_t limit, const std::vector<answer>& answers)
{
    std::string in(1, static_cast<char>(limit));
    for (const answer& a : answers) {
        in += static_cast<char>(a.flags);
        in += static_cast<char>(a.pad_kib == 0 ? 0 : 0xF0 + (a.pad_kib - 240) / 2);
        in += static_cast<char>(a.bytes.size() & 0xFF);
        in += static_cast<char>(a.bytes.size() >> 8);
        in += a.bytes;
    }
    return in;
}

// The answer as the peer sends it: padding lines after its first line.
std::string wire_bytes(const answer& a)
{
    if (a.pad_kib == 0)
        return a.bytes;
    const size_t line_end = a.bytes.find("\r\n");
    const size_t at = line_end == std::string::npos ? a.bytes.size() : line_end + 2;
    std::string pad;
    for (size_t k = 0; k < a.pad_kib; ++k)
        pad += "X-Pad: " + std::string(1024 - 9, 'p') + "\r\n";
    return a.bytes.substr(0, at) + pad + a.bytes.substr(at);
}

// ---------------------------------------------------------------------------
// The peer

struct peer_state {
    int listener = -1;
    uint16_t port = 0;
    int conn = -1;             // the connection being answered
    std::string requests;      // what arrived on it, all requests
    size_t requests_seen = 0;  // requests complete on every connection
    size_t answered = 0;       // answers begun
    std::string out;           // the answer under way
    size_t out_at = 0;         // how much of it is sent
    uint8_t flags = 0;         // the flags of that answer
    bool silent = false;       // nothing more on this connection
    std::vector<std::string> request_lines;   // first line of each request
    uint32_t piece_seed = 1;
    float clock = 0;           // the client's clock, seconds
};
peer_state peer;

float fuzz_now()
{
    return peer.clock;
}

void peer_listen()
{
    peer.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    fuzz_check(::bind(peer.listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(peer.listener, 8) == 0 &&
          ::getsockname(peer.listener, reinterpret_cast<sockaddr*>(&a), &len) == 0);
    peer.port = ntohs(a.sin_port);
}

void peer_end(bool reset)
{
    if (peer.conn < 0)
        return;
    if (reset) {
        const linger l{1, 0};
        ::setsockopt(peer.conn, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(peer.conn);
    peer.conn = -1;
}

// Takes what arrived; counts the requests whose header block is whole.
void peer_read()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(peer.conn, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0)
            break;
        peer.requests.append(buf, size_t(n));
    }
    size_t at;
    while ((at = peer.requests.find("\r\n\r\n")) != std::string::npos) {
        peer.request_lines.push_back(peer.requests.substr(0, peer.requests.find("\r\n")));
        peer.requests.erase(0, at + 4);
        ++peer.requests_seen;
    }
}

// One step of the peer: accepts a new connection (dropping the old one),
// reads, begins the next answer once its request is whole, and sends.
// Returns whether it still has bytes to send.
bool peer_step(const std::vector<answer>& answers)
{
    const int fresh = ::accept4(peer.listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fresh >= 0) {
        peer_end(false);
        peer.conn = fresh;
        peer.requests.clear();
        peer.out.clear();
        peer.out_at = 0;
        peer.silent = false;
    }
    if (peer.conn < 0)
        return false;
    peer_read();
    if (peer.out_at == peer.out.size() && !peer.silent && peer.answered < peer.requests_seen) {
        if (peer.answered >= answers.size()) {
            peer_end(false);   // asked more than the input holds
            return false;
        }
        const answer& a = answers[peer.answered++];
        peer.out = (a.flags & answer_silent) ? std::string() : wire_bytes(a);
        peer.out_at = 0;
        peer.flags = a.flags;
        peer.silent = (a.flags & answer_silent) != 0;
    }
    if (peer.out_at < peer.out.size()) {
        size_t n = peer.out.size() - peer.out_at;
        if (peer.flags & answer_pieces) {
            peer.piece_seed = peer.piece_seed * 1103515245u + 12345u;
            n = std::min<size_t>(n, (1 + (peer.piece_seed >> 16) % 23) * (1 + n / 2048));
        }
        const ssize_t sent = ::send(peer.conn, peer.out.data() + peer.out_at, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0)
            peer.out_at += size_t(sent);
        if (peer.out_at == peer.out.size() && (peer.flags & (answer_close | answer_reset)))
            peer_end(peer.flags & answer_reset);
    }
    return peer.out_at < peer.out.size();
}

// ---------------------------------------------------------------------------
// The downloads

const std::string& fuzz_local()
{
    static const std::string path = core_temp_base() + "/vol-http-fuzz-" + std::to_string(getpid());
    return path;
}

// Whether a byte can move within a millisecond: on the client's socket as
// index 3 waits on it, or toward the peer (a connection to accept, a
// request to read). Loopback hands bytes over at once, so a millisecond of
// quiet means nothing is coming.
bool anything_ready()
{
    const HTTP_wait_rec w = HTTP_waits_for(3);
    if (w.kind == HTTP_wait_nothing)
        return true;
    std::vector<pollfd> fds = {{peer.listener, POLLIN, 0}};
    if (peer.conn >= 0)
        fds.push_back({peer.conn, POLLIN, 0});
    if (w.kind != HTTP_wait_stalled)
        fds.push_back({w.handle, short(w.kind == HTTP_wait_writable ? POLLOUT : POLLIN), 0});
    return ::poll(fds.data(), fds.size(), 1) > 0;
}

// The body as far as the peer sent it: the bytes after its first blank line.
std::string sent_after_headers(const std::string& wire)
{
    const size_t at = wire.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : wire.substr(at + 4);
}

// Whether the answer may carry a chunked body: the coding's name appears
// in it in any case, as the client reads it.
bool may_be_chunked(const std::string& wire)
{
    std::string lower = wire;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return lower.find("chunked") != std::string::npos;
}

// Whether `line` is a status line: "HTTP/1.", a digit, a blank and a
// status of three digits from 100 on, then a blank or the line's end.
bool status_line(const std::string& line)
{
    const auto digit = [&](size_t i) { return line[i] >= '0' && line[i] <= '9'; };
    return line.size() >= 12 && line.compare(0, 7, "HTTP/1.") == 0 && digit(7) && line[8] == ' ' && digit(9) &&
           digit(10) && digit(11) && line[9] != '0' && (line.size() == 12 || line[12] == ' ');
}

bool blank_or_tab(char ch)
{
    return ch == ' ' || ch == '\t';
}

// Whether a field line, its folds undone, has a blank or tab before its colon.
bool blank_before_colon(const std::string& field)
{
    const size_t colon = field.find(':');
    return colon != std::string::npos && colon > 0 && blank_or_tab(field[colon - 1]);
}

// Whether the client refuses the answer's first block (every line before
// its first empty line, which is where any header block can first
// complete): a first line that is no status line, a line after it that
// begins with a blank or tab (a fold with no field line to continue), or a
// field line whose name, its folds undone to one blank, ends in a blank or
// tab. A block that never ends is not judged here.
bool refused_first_block(const std::string& wire)
{
    const size_t block_end = wire.compare(0, 2, "\r\n") == 0 ? 0 : wire.find("\r\n\r\n");
    if (block_end == std::string::npos)
        return false;
    std::vector<std::string> lines;
    for (size_t at = 0; at <= block_end;) {
        const size_t eol = wire.find("\r\n", at);
        lines.push_back(wire.substr(at, eol - at));
        at = eol + 2;
    }
    if (!status_line(lines[0]))
        return true;
    std::string field;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && blank_or_tab(line[0])) {
            if (i == 1)
                return true;
            while (!field.empty() && blank_or_tab(field.back()))
                field.pop_back();
            const size_t from = line.find_first_not_of(" \t");
            field += " " + (from == std::string::npos ? std::string() : line.substr(from));
            continue;
        }
        if (blank_before_colon(field))
            return true;
        field = line;
    }
    return blank_before_colon(field);
}

// The elements of a list field's value, in lower case, trimmed, the empty
// ones left out.
std::vector<std::string> list_elements(const std::string& value)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= value.size()) {
        const size_t comma = std::min(value.find(',', at), value.size());
        std::string item = value.substr(at, comma - at);
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        if (first != std::string::npos) {
            item = item.substr(first, last - first + 1);
            std::transform(item.begin(), item.end(), item.begin(), [](unsigned char ch) { return std::tolower(ch); });
            out.push_back(item);
        }
        at = comma + 1;
    }
    return out;
}

// Whether a Transfer-Encoding value is the chunked coding alone, in any
// case, empty list elements aside.
bool chunked_alone(const std::string& coding)
{
    return list_elements(coding) == std::vector<std::string>{"chunked"};
}

// Whether a Content-Encoding value names no coding but identity.
bool identity_only(const std::string& coding)
{
    for (const std::string& item : list_elements(coding))
        if (item != "identity")
            return false;
    return true;
}

void check_download(HTTP_result r, const script& s, size_t d)
{
    const std::string got = core_read_file(fuzz_local());
    const std::string wire = wire_bytes(s.answers[d]);
    HTTP_connection* c = HTTP_client.connections[3];
    fuzz_check(got.size() <= s.body_limit);
    const bool chunked = may_be_chunked(wire);
    fuzz_check(got.size() <= sent_after_headers(wire).size() || chunked);
    const size_t block_end = wire.find("\r\n\r\n");
    if (block_end == std::string::npos || block_end > 256 * 1024 || refused_first_block(wire))
        fuzz_check(r == HTTP_failed);
    if (r == HTTP_failed) {
        fuzz_check(!HTTP_failure_text(3).empty() && c == nullptr);
        return;
    }
    fuzz_check(c != nullptr && c->headers_complete && c->status >= 200 && c->status <= 299 && c->status != 204);
    const auto coding = c->headers.find("Transfer-Encoding");
    fuzz_check(coding == c->headers.end() || chunked_alone(coding->second));
    const auto content = c->headers.find("Content-Encoding");
    fuzz_check(content == c->headers.end() || identity_only(content->second));
    fuzz_check(int64_t(got.size()) == c->received);
    if (!chunked)
        fuzz_check(wire.find(got) != std::string::npos);
}

void run_downloads(const script& s)
{
    HTTP_reset_client();
    HTTP_client.proxy_host = "127.0.0.1";
    HTTP_client.proxy_port = peer.port;
    peer_end(false);
    peer.requests.clear();
    peer.request_lines.clear();
    peer.out.clear();
    peer.out_at = 0;
    peer.requests_seen = peer.answered = 0;
    peer.silent = false;
    for (size_t d = 0; d < s.answers.size(); ++d) {
        std::remove(fuzz_local().c_str());
        const std::string path = "/f" + std::to_string(d);
        HTTP_result r = HTTP_running;
        for (int polls = 0; r == HTTP_running; ++polls) {
            fuzz_check(polls < 100000);   // the poller never ends
            const bool more = peer_step(s.answers);
            r = HTTP_poll_download(3, "h", path, fuzz_local(), s.body_limit);
            if (r == HTTP_running && !more && !anything_ready())
                peer.clock += 61.0f;   // nothing is coming: the idle limit has passed
        }
        check_download(r, s, d);
    }
    peer_step(s.answers);
    fuzz_check(peer.request_lines.size() <= 2 * s.answers.size());
    for (const std::string& line : peer.request_lines)
        fuzz_check(line.compare(0, 14, "GET http://h/f") == 0 && line.size() > 14 && line[14] >= '0' && line[14] <= '2');
    HTTP_reset_client();
    peer_end(false);
}

// ---------------------------------------------------------------------------
// The parser

void feed(HTTP_connection& c, const std::string& text, uint32_t seed)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t n = text.size() - at;
        if (seed != 0) {
            seed = seed * 1103515245u + 12345u;
            n = std::min<size_t>(n, 1 + (seed >> 16) % 23);
        }
        HTTP_take_bytes(c, text.data() + at, n);
        at += n;
    }
}

void start(HTTP_connection& c, bool to_file)
{
    static const std::string sink = "/dev/null";
    HTTP_answer_begin(c, to_file ? &sink : nullptr);
}

void check_invariants(const HTTP_connection& c, size_t size)
{
    if (c.content_length >= 0)
        fuzz_check(c.received <= c.content_length);
    if (!c.headers_complete)
        fuzz_check(c.received == 0 && c.file == nullptr);
    fuzz_check(c.pending.size() <= size);
    fuzz_check(c.received >= 0 && size_t(c.received) <= size);
}

void run_parser(const std::string& text, uint32_t seed, bool to_file)
{
    HTTP_connection whole, split;
    start(whole, to_file);
    start(split, to_file);
    feed(whole, text, 0);
    feed(split, text, seed);
    check_invariants(whole, text.size());
    check_invariants(split, text.size());
    if (refused_first_block(text))
        fuzz_check(!whole.headers_complete && !split.headers_complete);
    if (whole.headers_complete) {
        fuzz_check(split.headers_complete);
        fuzz_check(split.status == whole.status && split.reason == whole.reason);
        fuzz_check(split.headers == whole.headers);
        fuzz_check(split.content_length == whole.content_length);
        if (to_file)
            fuzz_check(split.received == whole.received && split.overrun == whole.overrun);
    }
}

// ---------------------------------------------------------------------------
// Seeds

answer make_answer(const std::string& bytes, uint8_t flags = 0, size_t pad_kib = 0)
{
    return answer{flags, pad_kib, bytes};
}

void write_seeds(const std::string& folder)
{
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    const std::string no_length = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the end";
    const std::string chunked =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=y\r\n world\r\n0\r\nT: 1\r\n\r\n";
    const std::string chunked_capitals =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: CHUNKED\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
    const std::string info = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + ok;
    const std::string closing = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 3\r\n\r\nabc";
    const std::string missing = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here\n";
    const std::string longer = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nfour and more";
    const std::string short_body = "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nonly this";
    const std::string big = "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + std::string(2000, 'b');
    const std::string folded = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n 6\r\n\r\nhello!";
    const std::string spaced = "HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\nhello";
    const std::string codings =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
    const std::string no_content = "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n";
    const std::string unfolded = "HTTP/1.1 200 OK\r\nX-Note: one\r\n two\r\nContent-Length:\r\n\t5\r\n\r\nhello";
    const std::string fold_first = "HTTP/1.1 200 OK\r\n X-Note: one\r\nContent-Length: 5\r\n\r\nhello";
    const std::string bad_status = "HTTP/1.1 2x0 OK\r\nContent-Length: 5\r\n\r\nhello";
    const std::string long_status = "HTTP/1.1 2000 OK\r\nContent-Length: 5\r\n\r\nhello";
    const std::string empty_items =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: ,chunked,\r\nTransfer-Encoding:\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
    const std::string gzipped = "HTTP/1.1 200 OK\r\nContent-Encoding: identity, gzip\r\nContent-Length: 5\r\n\r\nhello";
    const struct {
        const char* name;
        uint8_t limit;
        std::vector<answer> answers;
    } seeds[] = {
        {"ok", 0, {make_answer(ok)}},
        {"ok_pieces_kept_twice", 0, {make_answer(ok, answer_pieces), make_answer(ok)}},
        {"no_length_closed", 0, {make_answer(no_length, answer_close)}},
        {"no_length_stall", 0, {make_answer(no_length)}},
        {"chunked", 0, {make_answer(chunked, answer_pieces), make_answer(ok)}},
        {"chunked_capitals", 0, {make_answer(chunked_capitals), make_answer(ok)}},
        {"informational", 0, {make_answer(info, answer_pieces)}},
        {"close_then_new", 0, {make_answer(closing, answer_close), make_answer(ok), make_answer(missing)}},
        {"reset_mid_body", 0, {make_answer(short_body, answer_reset)}},
        {"silent", 0, {make_answer(ok), make_answer(ok, answer_silent)}},
        {"over_length", 0, {make_answer(longer), make_answer(ok)}},
        {"over_limit", 5, {make_answer(big, answer_pieces)}},
        {"header_limit", 0, {make_answer(ok, 0, 254)}},
        {"header_past_limit", 0, {make_answer(ok, 0, 258)}},
        {"not_found", 0, {make_answer(missing), make_answer(ok)}},
        {"folded", 0, {make_answer(folded, answer_pieces), make_answer(ok)}},
        {"blank_before_colon", 0, {make_answer(spaced), make_answer(ok)}},
        {"two_codings", 0, {make_answer(codings), make_answer(ok)}},
        {"no_content", 0, {make_answer(no_content), make_answer(ok)}},
        {"unfolded", 0, {make_answer(unfolded, answer_pieces), make_answer(ok)}},
        {"fold_after_status", 0, {make_answer(fold_first), make_answer(ok)}},
        {"bad_status", 0, {make_answer(bad_status), make_answer(long_status), make_answer(ok)}},
        {"empty_list_items", 0, {make_answer(empty_items, answer_pieces), make_answer(ok)}},
        {"content_coding", 0, {make_answer(gzipped), make_answer(ok)}},
    };
    for (const auto& s : seeds)
        fuzz_write_seed(folder, s.name, script_bytes(s.limit, s.answers));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_catch_fatal_alerts();
    peer_listen();
    HTTP_hooks hooks;
    hooks.now = fuzz_now;
    HTTP_set_hooks(hooks);
    fuzz_prepare(argc, argv, {"-max_len=16384"}, write_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const script s = read_script(data, size);
    if (s.answers.empty())
        return 0;
    const uint32_t seed = 1u + (size > 0 ? data[0] : 0u) + 256u * s.answers[0].flags;
    run_parser(s.answers[0].bytes, seed, (s.answers[0].flags & 16) != 0);
    run_downloads(s);
    std::remove(fuzz_local().c_str());
    fuzz_take_alerts();
    return 0;
}
