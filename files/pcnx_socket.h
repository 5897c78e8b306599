// PCNXSocket: one TCP socket (IPv4 or IPv6) that never waits. Made non-blocking; a
// connect is followed by zero-wait polls; a read or write that would block
// reports 0 bytes. Owns its descriptor (closed by the destructor). State moves
// 1 idle -> 2 connecting -> 3 connected, or to 4 closed / 5 error, and never
// leaves 4 or 5. Failures are errno values in last_error(); no logging here.
// Used from one thread at a time; only lookup() may block and is thread-safe.
#pragma once

#include <cstdint>

#include "platform/plat_socket.h"

// PCNXSocket::poll_state values.
enum PCNXSocket_state : uint8_t {
    PCNX_idle = 1,        // made and bound, not connecting (listening: waiting for a peer)
    PCNX_connecting = 2,  // a connect is in progress (listening: a peer waits)
    PCNX_connected = 3,   // connected; a graceful close by the peer shows only as at_eof()
    PCNX_closed = 4,      // refused, aborted, reset, shut down or timed out
    PCNX_error = 5        // a socket call failed; last_error() holds its errno
};

class PCNXSocket {
public:
    // Nothing to start on this system; always true. The download client
    // calls it once, before its first socket.
    static bool startup();

    // port 0: any free local port; family: a PLAT_sock_family, the family
    // of the addresses it connects to. A failed construction gives state 5.
    PCNXSocket(uint16_t port, bool listen, uint8_t family = PLAT_SOCK_IPV4);
    virtual ~PCNXSocket();
    PCNXSocket(const PCNXSocket&) = delete;
    PCNXSocket& operator=(const PCNXSocket&) = delete;

    // Zero-wait check of a connecting (or listening) socket; returns the state.
    uint8_t poll_state();

    // addr: IPv4 in network byte order; port in host order. Returns 0 when
    // connected at once, EINPROGRESS while the connect runs, else the errno
    // (state 5). On a socket whose construction failed it fails with that code.
    int connect(uint32_t addr, uint16_t port);
    // The same for an address of the socket's family.
    int connect(const PLAT_sock_address& addr, uint16_t port);

    // Bytes read (> 0); 0 when nothing is there or at the end of the stream
    // (at_eof() tells which); -1 when closed (state 4) or failed (state 5).
    int read(void* buf, int size);

    // Bytes sent (>= 0, may be short); -1 when closed or failed.
    int write(const void* data, int size);

    // An address literal (see literal()) at once, else the name service
    // (blocks): every address of both families in the system's order, or
    // none and the system's reason. Safe on any thread.
    static PLAT_lookup_result lookup(const char* host);

    // Whether `host` is an address as it stands: dotted IPv4 text (as
    // inet_addr reads it; 255.255.255.255 is not taken), or IPv6 text, bare
    // or in brackets ("fd00::1", "[fd00::1]"). Its address goes to *out.
    static bool literal(const char* host, PLAT_sock_address* out);

    int last_error() const { return last_error_; }
    // Why a connect in progress failed (its SO_ERROR, say ECONNREFUSED), 0
    // when it did not; last_error() is left as it was for such a failure.
    int connect_error() const { return connect_error_; }
    bool at_eof() const { return eof_; }
    // The platform's handle, for a wait on several sockets at once; the
    // socket still owns it.
    int handle() const { return handle_; }

private:
    int fail(int err);     // state 5 with err, returns -1
    int handle_ = -1;      // descriptor, or the platform's invalid handle
    uint8_t state_ = PCNX_idle;
    int last_error_ = 0;   // errno of the last failure that set state 5
    int connect_error_ = 0; // SO_ERROR of a connect that failed (state 4)
    bool eof_ = false;     // the peer ended its stream; never cleared
    bool close_at_eof_ = false;  // end of stream also closes (state 4); never set in this program
    bool listening_ = false;
    bool unusable_ = false;      // construction failed; a connect fails with its code
};
