// http: the installer's HTTP/1.1 download client. HTTP_poll_download fetches
// one path of one server into one local file on one connection index, a
// bounded step per call (never waiting on the network). Owns `HTTP_client`
// (proxy settings, one connection, pending lookup and host record per index,
// the lookups under way and the names found for the run: see http_lookup.h)
// and `HTTP_receive_buffer`. Main thread only; host-name lookups run on
// threads of their own. A connection tries every address of its peer in
// turn, the next one started 250 ms of the `now` hook after the one
// before, or at once when that one has failed (RFC 8305); the first that
// connects carries the request. Time comes from the
// `now` hook (the program sets the frame clock's seconds): a download with
// no progress for 60 s of it fails. A header block past 256 KiB, a body
// past its length or its caller's limit, or an answer the peer ends before
// its header block, its Content-Length or its last chunk is whole, fails at
// once. A chunked body is decoded into the file. A folded field line is
// unfolded to one blank before it is read; list fields drop empty
// elements. A first line that is no "HTTP/1.x" status line, a blank before
// a field's colon, a transfer coding list that is not chunked alone, or a
// 2xx answer in a content coding other than identity (the request asks for
// none) fails the answer at once; a 204 or 304 ends at its header block
// (and fails: it brings no file). Server text in the failure text is kept
// as the server sent it; the log, the alert and the headless tool's last
// line escape it where they write it. The proxy settings are tied to their
// preference keys from the start.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "files/http_chunks.h"
#include "files/pcnx_socket.h"
#include "platform/plat_lookup.h"

// Connection indices (`HTTP_connection_index`): 0 the server list, 1 the
// directory file, 2 never used, 3 + i transfer slot i.
using HTTP_connection_index = uint32_t;

// Result of one HTTP_poll_download call.
enum HTTP_result : uint8_t {
    HTTP_running = 0,   // call again
    HTTP_done = 1,      // the local file holds the whole body of a 2xx answer (not a 204)
    HTTP_failed = 2     // failed; the caller decides whether to ask again
};

// Request headers, sent in ascending byte order of their names.
using HTTP_header_map = std::map<std::string, std::string>;

// A body limit that limits nothing.
constexpr uint64_t HTTP_no_body_limit = UINT64_MAX;

// Orders field names without regard to ASCII case: a response's field names
// are case-free, so "content-length" is "Content-Length".
struct HTTP_name_less {
    bool operator()(const std::string& a, const std::string& b) const;
};
// Response headers: the first value of each name, names case-free.
using HTTP_field_map = std::map<std::string, std::string, HTTP_name_less>;

// What HTTP_connection::GetStat gives; the numbers are the log's.
enum HTTP_stat : int {
    HTTP_stat_no_socket = 0,
    HTTP_stat_connecting = 1,
    HTTP_stat_socket_error = 2,
    HTTP_stat_done = 3,        // the body is complete, or the socket closed or cut it short
    HTTP_stat_sending = 4,     // request bytes wait to be sent
    HTTP_stat_receiving = 5,   // headers read, body incomplete
    HTTP_stat_headers = 6,     // request sent, header block not complete yet
};

// A connect under way to one of a peer's addresses.
struct HTTP_attempt {
    PCNXSocket* socket = nullptr;   // owned by the connection
    PLAT_sock_address address;      // what it connects to
};

// One client connection: one socket, one request at a time, the response
// parsed as it arrives and its body streamed into the destination file.
// Judges nothing itself; the poller reads the tests below.
class HTTP_connection {
public:
    HTTP_connection() = default;
    ~HTTP_connection();
    HTTP_connection(const HTTP_connection&) = delete;
    HTTP_connection& operator=(const HTTP_connection&) = delete;

    // An HTTP_stat.
    int GetStat();
    bool IsDone() { return GetStat() == HTTP_stat_done; }
    bool IsComplete() const { return content_length == received; }
    bool IsErr()
    {
        return os_error != 0 || GetStat() == HTTP_stat_no_socket || GetStat() == HTTP_stat_socket_error;
    }
    // os_error, else 20009 without a socket, else the socket's last error.
    int GetOSErr() const;

    PLAT_sock_address address;     // the peer's address (server or proxy) connected
                                   // to, or tried last while no attempt has connected
    std::vector<PLAT_sock_address> addresses;  // every address of the peer, in turn
    uint16_t port = 0;             // the peer's port
    PCNXSocket* socket = nullptr;  // owned; none when opened without an address. While
                                   // connecting: the attempt started last
    std::vector<HTTP_attempt> racing;  // earlier attempts still connecting
    size_t next_address = 0;       // addresses[next_address] is tried next
    float next_attempt = 0;        // hook's now at which the next attempt starts
    std::string request;           // request bytes not yet sent
    std::string pending;           // received, not consumed: an unfinished header line,
                                   // or body bytes that have no open file to go to
    size_t scan_from = 1;          // header scan resumes here (no CR LF before it)
    size_t header_bytes = 0;       // header-block bytes consumed since the request
    bool headers_complete = false; // the final response's header block has ended
    int status = 0;                // -1 after opening, 0 after each request and
                                   // after an interim block, until a status line
    std::string reason;            // status line from position 13 (may be empty)
    HTTP_field_map headers;        // first value of each name
    std::FILE* file = nullptr;     // destination while the body is written
    std::string destination;       // absolute path; empty: the body is not stored
    int os_error = 0;              // FILE_error: errno of fopen/fwrite, 20010, 20011, ...
    int64_t content_length = -1;   // "Content-Length" of the response, -1 until read; a
                                   // chunked body gets its decoded length once whole
    int64_t received = 0;          // body bytes passed to the file (decoded, when chunked)
    bool chunked = false;          // the body comes in the chunked transfer coding
    HTTP_chunk_decoder chunks;     // where the chunked body's decoding stands
    std::string refusal;           // why the answer was refused (os_error EPROTO); "": none
    std::string field_line;        // the last field line read, held while a fold may follow
    int requests = 0;              // requests queued on this connection, this one included
    bool answered = false;         // a byte of the answer to this request has come
    int64_t body_limit = INT64_MAX;  // most body bytes this download may have
    bool overrun = false;          // the peer sent more body than it may (os_error EFBIG)
    bool ended = false;            // the peer ended its stream after this request went out
    float last_activity = 0;       // hook's now at opening, request, or receive
};

// Opens a connection to addr:port (connect started, nothing sent). Address 0
// gives a connection without socket and os_error 20011.
HTTP_connection* HTTP_connection_open(uint32_t address, uint16_t port);
// Opens a connection to the first of `addresses` at `port`; the others are
// tried in turn while no attempt has connected (see HTTP_pump). None gives
// a connection without socket and os_error 20011.
HTTP_connection* HTTP_connection_open(const std::vector<PLAT_sock_address>& addresses, uint16_t port);

// Connection delay between attempts to a peer's addresses (RFC 8305's
// recommended value): seconds of the now hook.
constexpr float HTTP_attempt_delay = 0.25f;

// Moves c's connection attempts on (zero wait): the first that connected
// becomes c.socket and the others are closed; failed ones are dropped; the
// next address is tried when HTTP_attempt_delay has passed since the last
// attempt started or when that attempt failed. Once every attempt failed,
// c.socket is the last one. GetStat, the pump and the waits call it.
void HTTP_connection_race(HTTP_connection& c);

// Destroys a connection (null allowed): closes its file (a partial file stays
// on disk) and its socket.
void HTTP_connection_close(HTTP_connection* c);

// Whether the next request may go out on `c` to address:port: not after
// "Connection: close", a longer body than announced, another peer, a socket
// that is not connected or has met the end of its stream. Reads the socket
// once (zero wait) to learn of an end the peer sent while it lay idle.
bool HTTP_connection_reusable(HTTP_connection& c, uint32_t address, uint16_t port);
// The same for a peer of several addresses: c's own must be among them.
bool HTTP_connection_reusable(HTTP_connection& c, const std::vector<PLAT_sock_address>& addresses,
                              uint16_t port);

// Queues one request and resets the response state (sends nothing). `headers`
// should hold "Host". body may be null; destination null: the body is not
// stored. Path spaces go out as "%20".
void HTTP_send_request(HTTP_connection& c, const std::string& path, bool post,
                       const HTTP_header_map& headers, const char* body, int body_length,
                       const std::string* destination);

// One non-blocking step: sends what it can, receives at most one buffer.
void HTTP_pump(HTTP_connection& c);

// A copy of the reason text.
std::string HTTP_connection_reason(const HTTP_connection& c);

// A host-name lookup and its result.
struct HTTP_host_rec {
    std::string host;      // the name looked up (the proxy host when one is set)
    std::vector<PLAT_sock_address> addresses;  // in the system's order; none: not found
    std::string reason;    // the system's reason when none was found
    std::string server;    // the server the index asked for last
};

// The resolver task: what a lookup thread runs without a lookup plug,
// PCNXSocket::lookup of the host. Blocks; safe on any thread.
PLAT_lookup_result HTTP_resolve_task(const char* host);

// The one client.
struct HTTP_client_rec {
    std::string proxy_host;       // preference _proxy_host; empty: no proxy
    std::string proxy_port_text;  // preference _proxy_port; shown, read only to name a bad port
    int proxy_port = 0;           // preference _proxy_port_int; 0 means 80
    std::vector<HTTP_connection*> connections;  // owned, by index; null: none
    std::vector<PLAT_lookup_ref> resolver_calls;  // the lookup each index waits on; null: none
    std::deque<HTTP_host_rec> host_records;     // by index: the name it asked for last
    std::map<std::string, HTTP_host_rec> host_cache;  // name looked up -> addresses found
                                                      // (only names found: kept for the run)
    std::map<std::string, PLAT_lookup_ref> lookups;   // lookups under way, by name
    std::vector<std::string> failures;          // what the last failed download met, by index
    ~HTTP_client_rec();
};
extern HTTP_client_rec HTTP_client;

// What a higher layer provides; a null entry is skipped.
struct HTTP_hooks {
    // Seconds of the clock that stamps activity; null: HL_seconds.
    float (*now)() = nullptr;
    // The host-name lookup a lookup thread runs (on that thread, so it must
    // be safe on any thread); null: HTTP_resolve_task. A lookup keeps the
    // plug that was set when it started.
    PLAT_lookup_fn lookup = nullptr;
};
void HTTP_set_hooks(const HTTP_hooks& hooks);
const HTTP_hooks& HTTP_get_hooks();   // the hooks set last
float HTTP_now();   // the now hook's seconds (HL_seconds without one)

// The receive buffer all connections share, one pump at a time.
constexpr int HTTP_receive_size = 65536;
extern char HTTP_receive_buffer[HTTP_receive_size];

// The User-agent value every request carries.
extern const std::string HTTP_user_agent;

// Grows the four per-index tables of HTTP_client to index + 1 entries.
void HTTP_reserve_slots(HTTP_connection_index index);

// True when `server` can go on the wire as a host name: not empty, and no
// blank or control byte (below 0x21).
bool HTTP_server_name_ok(const std::string& server);

// One step of fetching http://server/path into `local` on connection index
// k (see the comment at its definition for the order of things). server is a
// host name without a slash, path begins with "/"; backslashes in both count
// as "/". A server or path that is empty or holds a control byte fails.
// body_limit: the most body bytes the file may have; a body that passes it,
// or passes its announced length, fails at once and is not written further.
// A call that finds nothing new to do allocates nothing.
HTTP_result HTTP_poll_download(HTTP_connection_index k, const std::string& server,
                               const std::string& path, const std::string& local,
                               uint64_t body_limit);

// What the last failed HTTP_poll_download on index k met, in English, for
// the log: the answer's status, the system's error, the limit passed, the
// time-out or the unknown name. "" before any failure on k.
std::string HTTP_failure_text(HTTP_connection_index k);

// The port requests go to: the proxy port number, or 80 when it is 0. A
// number that is no TCP port (outside 1-65535) is not used: 80, with one log
// line for each such number met (naming the port text for -1, the number of
// a text that is no number).
uint16_t HTTP_request_port();

// What index k's download waits for before a pump can move a byte.
enum HTTP_wait_kind : uint8_t {
    HTTP_wait_nothing = 0,   // not its socket: no connection, a failed socket or a
                             // finished answer; a poll can act at once
    HTTP_wait_writable = 1,  // the connect to end, or room for the request bytes still to send
    HTTP_wait_readable = 2,  // the answer's next bytes
    HTTP_wait_stalled = 3,   // nothing more can come (the peer ended its stream): only the
                             // idle limit ends the download
    HTTP_wait_lookup = 4,    // its host-name lookup, running on a thread of its own
};
struct HTTP_wait_rec {
    HTTP_wait_kind kind = HTTP_wait_nothing;
    int handle = -1;   // the socket's platform handle, for writable and readable
    float due = 0;     // writable while connecting: hook's now at which the next
                       // address is to be tried without a socket event; 0: none
};
HTTP_wait_rec HTTP_waits_for(HTTP_connection_index k);

// Collects the host-name lookups that have ended (names found cached for the
// run, failures logged); never waits. True when k has no lookup running.
bool HTTP_lookup_done(HTTP_connection_index k);

// Ends what index k is fetching: its connection is closed (a file being
// written is left as far as it got), and its next HTTP_poll_download sends
// its own request on a new connection.
void HTTP_drop(HTTP_connection_index k);

// Drops every connection, pending lookup and cached address, and the proxy
// settings: the client as at start. A lookup under way is abandoned, never
// waited for: it ends on its own thread, and its result goes nowhere.
void HTTP_reset_client();
