// plat_socket: the operating system's TCP sockets (IPv4 and IPv6), shaped for
// PCNXSocket. Owns nothing but the descriptors it hands out; every call except
// PLAT_sock_lookup returns at once (sockets are made non-blocking).
// Failures come back as errno values; would-block is reported as
// PLAT_SOCK_WOULDBLOCK so callers never see EAGAIN/EINPROGRESS spellings.
// Callers keep one rule: a handle is closed exactly once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int PLAT_SOCK_INVALID = -1;     // handle of a socket that was never made
constexpr int PLAT_SOCK_WOULDBLOCK = -1000000;  // "try again later", not an error (never a -errno)

// Results of PLAT_sock_poll.
enum PLAT_sock_ready : int {
    PLAT_SOCK_NOT_YET = 0,  // nothing happened yet
    PLAT_SOCK_READY = 1,    // the event waited for happened
    PLAT_SOCK_FAILED = 2,   // the socket failed (connect refused, peer gone)
    PLAT_SOCK_POLL_ERROR = 3  // the poll itself failed; the errno is returned too
};

// Address families of PLAT_sock_address.
enum PLAT_sock_family : uint8_t {
    PLAT_SOCK_NO_FAMILY = 0,
    PLAT_SOCK_IPV4 = 4,
    PLAT_SOCK_IPV6 = 6,
};

// One address of either family, in network byte order.
struct PLAT_sock_address {
    uint8_t family = PLAT_SOCK_NO_FAMILY;  // a PLAT_sock_family
    uint8_t bytes[16] = {};                // IPv4: the first four
    uint32_t scope = 0;                    // IPv6 zone (interface index); 0: none
    bool operator==(const PLAT_sock_address& other) const;
};

// The IPv4 address `addr` (network byte order).
PLAT_sock_address PLAT_sock_ipv4(uint32_t addr);

// The address as text: dotted IPv4, or IPv6 in its short form, no brackets.
std::string PLAT_sock_address_text(const PLAT_sock_address& addr);

// IPv6 text without brackets ("fd00::1", "fe80::1%2") to an address. False
// when the text is not one.
bool PLAT_sock_parse_ipv6(const char* text, PLAT_sock_address* out);

// Makes a non-blocking TCP socket of the family with TCP_NODELAY. Returns
// the handle or PLAT_SOCK_INVALID with *err set to errno.
int PLAT_sock_create(int* err, uint8_t family = PLAT_SOCK_IPV4);

// Binds to any local address of the family and `port` (0: any free port).
// Returns 0 or errno.
int PLAT_sock_bind_any(int sock, uint16_t port, uint8_t family = PLAT_SOCK_IPV4);

// Starts listening with the largest backlog. Returns 0 or errno.
int PLAT_sock_listen(int sock);

// Starts a connect to `addr` (IPv4, network byte order) and `port` (host order).
// Returns 0 when connected at once, PLAT_SOCK_WOULDBLOCK while in progress,
// else errno.
int PLAT_sock_connect(int sock, uint32_t addr, uint16_t port);
// The same for an address of either family (the socket's own).
int PLAT_sock_connect(int sock, const PLAT_sock_address& addr, uint16_t port);

// Zero-wait look at a connecting socket: READY when connected, FAILED when the
// connect failed (its SO_ERROR goes to *so_error), POLL_ERROR with *so_error
// the errno of the poll.
PLAT_sock_ready PLAT_sock_poll_connect(int sock, int* so_error);

// Zero-wait look at a listening socket: READY when a peer waits.
PLAT_sock_ready PLAT_sock_poll_accept(int sock, int* err);

// recv without waiting: a count > 0, 0 at the end of the stream,
// PLAT_SOCK_WOULDBLOCK, or -errno.
int PLAT_sock_recv(int sock, void* buf, int size);

// send without waiting and without SIGPIPE: a count >= 0,
// PLAT_SOCK_WOULDBLOCK, or -errno.
int PLAT_sock_send(int sock, const void* data, int size);

// One socket of a PLAT_sock_wait and what it is waited on for.
struct PLAT_sock_wait_item {
    int sock = PLAT_SOCK_INVALID;
    bool readable = false;   // a byte, or the end of the stream, can be read
    bool writable = false;   // a byte can be sent (a connect in progress has ended)
    bool ready = false;      // out: what it waits for happened, or it failed or hung up
};

// Waits in the kernel until one of the `count` sockets is ready or
// `timeout_us` microseconds have passed (0: a look without waiting; no
// socket at all: a plain rest). A close signal (PLAT_watch_close_signals)
// always ends it at once, also one that came just before it: while a close
// is requested it does not wait. Returns how many are ready (their `ready`
// set), 0 on the time-out, -EINTR when a signal ended the wait or a close is
// requested, or another -errno when the wait itself failed.
int PLAT_sock_wait(PLAT_sock_wait_item* items, int count, int64_t timeout_us);

// Closes the handle; PLAT_SOCK_INVALID is accepted and ignored.
void PLAT_sock_close(int sock);

// Dotted IPv4 text ("127.0.0.1") to network-order address, 0xffffffff when
// the text is not one (the all-ones address reads as "not one" too).
uint32_t PLAT_sock_parse_dotted(const char* text);

// What a name-service lookup found: every address, in the order the system
// sorts them; none, and the system's reason, when it found nothing.
struct PLAT_lookup_result {
    std::vector<PLAT_sock_address> addresses;
    std::string reason;   // "" when addresses were found
};

// Name-service lookup (blocks for as long as the name service takes): every
// IPv4 and IPv6 address of a stream socket for `host`, through the system's
// own resolver (hosts file, name-service switch, resolver settings), each
// address once. On failure the reason is the system's text for it.
PLAT_lookup_result PLAT_sock_lookup(const char* host);

// The errno twins of the codes PCNXSocket tells apart.
struct PLAT_sock_codes {
    int conn_aborted, conn_reset, not_conn, shut_down, timed_out, broken_pipe;
};
const PLAT_sock_codes& PLAT_sock_code_table();
