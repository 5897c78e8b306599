// PCNXSocket: the non-blocking TCP socket over the platform's socket calls.
#include "files/pcnx_socket.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/plat_socket.h"

// Codes that mean "the connection is gone" rather than "the call failed".
static bool pcnx_closed_on_read(int e)
{
    // A time-out counts as a closed connection, so a read that meets one ends in state 4 and
    // leaves last_error_ unchanged.
    const PLAT_sock_codes& c = PLAT_sock_code_table();
    return e == c.conn_aborted || e == c.conn_reset || e == c.not_conn || e == c.timed_out;
}

static bool pcnx_closed_on_write(int e)
{
    const PLAT_sock_codes& c = PLAT_sock_code_table();
    return pcnx_closed_on_read(e) || e == c.shut_down || e == c.broken_pipe;
}

bool PCNXSocket::startup()
{
    return true;
}

PCNXSocket::PCNXSocket(uint16_t port, bool listen, uint8_t family)
{
    int err = 0;
    handle_ = PLAT_sock_create(&err, family);
    // Each step runs only when the one before it worked, so err holds the code of the first
    // failure.
    if (handle_ != PLAT_SOCK_INVALID)
        err = PLAT_sock_bind_any(handle_, port, family);
    if (err == 0 && listen) {
        listening_ = true;
        err = PLAT_sock_listen(handle_);
    }
    if (err != 0) {
        fail(err);
        // Kept apart from state_, which connect() overwrites before it looks whether the socket
        // can be used.
        unusable_ = true;
    }
}

PCNXSocket::~PCNXSocket()
{
    PLAT_sock_close(handle_);
}

int PCNXSocket::fail(int err)
{
    state_ = PCNX_error;
    last_error_ = err;
    return -1;
}

uint8_t PCNXSocket::poll_state()
{
    int err = 0;
    if (state_ == PCNX_idle && listening_) {
        PLAT_sock_ready r = PLAT_sock_poll_accept(handle_, &err);
        // A listening socket with no peer yet stays idle and is asked again at the next call.
        if (r == PLAT_SOCK_READY || r == PLAT_SOCK_FAILED)
            return state_ = (r == PLAT_SOCK_READY) ? PCNX_connecting : PCNX_closed;
        if (r == PLAT_SOCK_POLL_ERROR)
            fail(err);
    }
    // The listening_ test keeps a listener whose peer waits, also in state 2, out of the connect
    // check.
    if (state_ == PCNX_connecting && !listening_) {
        PLAT_sock_ready r = PLAT_sock_poll_connect(handle_, &err);
        if (r == PLAT_SOCK_READY)
            state_ = PCNX_connected;
        else if (r == PLAT_SOCK_FAILED) {
            state_ = PCNX_closed;   // a refused connect leaves last error as it was
            connect_error_ = err;
        }
        else if (r == PLAT_SOCK_POLL_ERROR)
            fail(err);
    }
    return state_;
}

int PCNXSocket::connect(uint32_t addr, uint16_t port)
{
    return connect(PLAT_sock_ipv4(addr), port);
}

int PCNXSocket::connect(const PLAT_sock_address& addr, uint16_t port)
{
    // Set before the call, so a connect that cannot finish at once is already in the state that
    // poll_state() follows up.
    state_ = PCNX_connecting;
    if (unusable_) {   // construction failed: the connect fails with its code
        state_ = PCNX_error;
        return last_error_;
    }
    int r = PLAT_sock_connect(handle_, addr, port);
    if (r == 0) {
        state_ = PCNX_connected;
        return 0;
    }
    if (r == PLAT_SOCK_WOULDBLOCK)
        return EINPROGRESS;
    fail(r);
    return r;
}

int PCNXSocket::read(void* buf, int size)
{
    // Errors come back as negated codes, hence the -n below; would-block is a value of its own and
    // is tested first.
    int n = PLAT_sock_recv(handle_, buf, size);
    if (n > 0 || n == PLAT_SOCK_WOULDBLOCK)
        return n > 0 ? n : 0;
    // The state stays connected here, since the peer ended only its own direction and writes may
    // still go out.
    if (n == 0) {
        eof_ = true;
        if (!close_at_eof_)
            return 0;
        state_ = PCNX_closed;
        return -1;
    }
    if (pcnx_closed_on_read(-n)) {
        state_ = PCNX_closed;
        return -1;
    }
    return fail(-n);
}

int PCNXSocket::write(const void* data, int size)
{
    // A short count is passed on as it is, so the caller has to send the rest; 0 means try again
    // later.
    int n = PLAT_sock_send(handle_, data, size);
    if (n >= 0 || n == PLAT_SOCK_WOULDBLOCK)
        return n >= 0 ? n : 0;
    if (pcnx_closed_on_write(-n)) {
        state_ = PCNX_closed;
        return -1;
    }
    return fail(-n);
}

bool PCNXSocket::literal(const char* host, PLAT_sock_address* out)
{
    const uint32_t a = PLAT_sock_parse_dotted(host);
    if (a != 0xffffffffu) {
        *out = PLAT_sock_ipv4(a);
        return true;
    }
    const size_t n = std::strlen(host);
    // The length test keeps n - 2 from wrapping when the text is a lone "[". The copy gives the
    // parser a terminated text without the brackets.
    if (n >= 2 && host[0] == '[' && host[n - 1] == ']')
        return PLAT_sock_parse_ipv6(std::string(host + 1, n - 2).c_str(), out);
    // A name without a colon cannot be IPv6 text, so it goes to the name service.
    return std::strchr(host, ':') != nullptr && PLAT_sock_parse_ipv6(host, out);
}

PLAT_lookup_result PCNXSocket::lookup(const char* host)
{
    PLAT_lookup_result r;
    PLAT_sock_address a;
    // An address needs no name service, so this path returns without blocking.
    if (literal(host, &a)) {
        r.addresses.push_back(a);
        return r;
    }
    return PLAT_sock_lookup(host);
}
