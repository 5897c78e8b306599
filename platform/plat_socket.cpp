// plat_socket: POSIX implementation of the socket calls PCNXSocket makes.
#include "platform/plat_socket.h"

#include "platform/plat_signals_local.h"

#include <arpa/inet.h>   // inet_addr
#include <cerrno>
#include <cstring>
#include <fcntl.h>       // fcntl O_NONBLOCK
#include <netdb.h>       // getaddrinfo
#include <netinet/in.h>
#include <netinet/tcp.h> // TCP_NODELAY
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>      // close

#include <algorithm>
#include <vector>

// PLAT_sock_recv, PLAT_sock_send and plat_poll_once share this test for failures that only mean
// "try again". EINTR is among them, so an interrupted call is not repeated here but left to the
// caller's next turn.
static int plat_would_block(int e)
{
    return e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS || e == EINTR;
}

// Any value but PLAT_SOCK_IPV6, PLAT_SOCK_NO_FAMILY included, is taken as IPv4.
static int plat_family(uint8_t family)
{
    return family == PLAT_SOCK_IPV6 ? AF_INET6 : AF_INET;
}

// All 16 bytes count, for IPv4 too, so the last twelve must stay zero there or equal addresses
// would differ. PLAT_sock_lookup finds its duplicates with this.
bool PLAT_sock_address::operator==(const PLAT_sock_address& other) const
{
    return family == other.family && scope == other.scope && std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
}

PLAT_sock_address PLAT_sock_ipv4(uint32_t addr)
{
    PLAT_sock_address a;
    a.family = PLAT_SOCK_IPV4;
    std::memcpy(a.bytes, &addr, 4);
    return a;
}

// The zone is not written: fe80::1 with scope 2 gives "fe80::1", and parsing that text again gives
// scope 0. Empty when inet_ntop fails.
std::string PLAT_sock_address_text(const PLAT_sock_address& addr)
{
    char text[INET6_ADDRSTRLEN] = "";
    if (!::inet_ntop(plat_family(addr.family), addr.bytes, text, sizeof text))
        return std::string();
    return text;
}

bool PLAT_sock_parse_ipv6(const char* text, PLAT_sock_address* out)
{
    // getaddrinfo with AI_NUMERICHOST reads a zone ("%2", "%eth0") as well.
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* res = nullptr;
    // On failure *out is left as it was.
    if (::getaddrinfo(text, nullptr, &hints, &res) != 0 || res == nullptr)
        return false;
    const sockaddr_in6* a = reinterpret_cast<const sockaddr_in6*>(res->ai_addr);
    out->family = PLAT_SOCK_IPV6;
    std::memcpy(out->bytes, &a->sin6_addr, 16);
    out->scope = a->sin6_scope_id;
    ::freeaddrinfo(res);
    return true;
}

// The system's socket address for addr and port; its length.
static socklen_t plat_sockaddr(const PLAT_sock_address& addr, uint16_t port, sockaddr_storage* out)
{
    *out = sockaddr_storage{};
    if (addr.family == PLAT_SOCK_IPV6) {
        sockaddr_in6* a = reinterpret_cast<sockaddr_in6*>(out);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        std::memcpy(&a->sin6_addr, addr.bytes, 16);
        a->sin6_scope_id = addr.scope;
        // The length is that of the family's own structure, not of the larger sockaddr_storage
        // around it; bind and connect are given it as it is.
        return sizeof *a;
    }
    sockaddr_in* a = reinterpret_cast<sockaddr_in*>(out);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    std::memcpy(&a->sin_addr, addr.bytes, 4);
    return sizeof *a;
}

int PLAT_sock_create(int* err, uint8_t family)
{
    // SOCK_CLOEXEC sets the flag as the socket is made, so a program started by another thread at
    // that moment cannot inherit it.
    int s = ::socket(plat_family(family), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0) {
        *err = errno;
        return PLAT_SOCK_INVALID;
    }
    int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The flags are read first so that O_NONBLOCK is added to them and replaces none.
    int flags = ::fcntl(s, F_GETFL, 0);
    ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
    *err = 0;
    return s;
}

int PLAT_sock_bind_any(int sock, uint16_t port, uint8_t family)
{
    PLAT_sock_address any;   // all zero: the any address of either family
    any.family = family == PLAT_SOCK_IPV6 ? PLAT_SOCK_IPV6 : PLAT_SOCK_IPV4;
    sockaddr_storage a;
    const socklen_t len = plat_sockaddr(any, port, &a);
    if (::bind(sock, reinterpret_cast<sockaddr*>(&a), len) != 0)
        return errno;
    return 0;
}

int PLAT_sock_listen(int sock)
{
    return ::listen(sock, SOMAXCONN) == 0 ? 0 : errno;
}

int PLAT_sock_connect(int sock, uint32_t addr, uint16_t port)
{
    return PLAT_sock_connect(sock, PLAT_sock_ipv4(addr), port);
}

int PLAT_sock_connect(int sock, const PLAT_sock_address& addr, uint16_t port)
{
    sockaddr_storage a;
    const socklen_t len = plat_sockaddr(addr, port, &a);
    if (::connect(sock, reinterpret_cast<sockaddr*>(&a), len) == 0)
        return 0;
    int e = errno;
    // A connect interrupted by a signal goes on in the kernel, so EINTR counts as in progress too;
    // PLAT_sock_poll_connect then tells how it ended.
    if (e == EINPROGRESS || e == EAGAIN || e == EINTR)
        return PLAT_SOCK_WOULDBLOCK;
    return e;
}

// One zero-wait poll for `events`. NOT_YET when nothing is there, POLL_ERROR
// with *err when the poll failed, else READY with the events in *revents.
static PLAT_sock_ready plat_poll_once(int sock, short events, short* revents, int* err)
{
    *err = 0;
    pollfd p{sock, events, 0};
    int n = ::poll(&p, 1, 0);
    // An interrupted poll gives NOT_YET with *err set to EINTR, so callers must judge by the
    // result and not by *err.
    if (n < 0) {
        *err = errno;
        return plat_would_block(errno) ? PLAT_SOCK_NOT_YET : PLAT_SOCK_POLL_ERROR;
    }
    if (n == 0)
        return PLAT_SOCK_NOT_YET;
    // For a descriptor that is not open poll itself succeeds and only marks the entry, so the
    // errno is supplied here.
    if (p.revents & POLLNVAL) {
        *err = EBADF;
        return PLAT_SOCK_POLL_ERROR;
    }
    *revents = p.revents;
    return PLAT_SOCK_READY;
}

PLAT_sock_ready PLAT_sock_poll_connect(int sock, int* so_error)
{
    short ev = 0;
    PLAT_sock_ready r = plat_poll_once(sock, POLLOUT, &ev, so_error);
    if (r != PLAT_SOCK_READY)
        return r;
    // Reading SO_ERROR also clears it in the kernel, so this one read must reach the caller; a
    // second look would find 0.
    int e = 0;
    socklen_t len = sizeof e;
    if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &e, &len) != 0)
        e = errno;
    *so_error = e;
    // A socket can be writable because its connect failed, so POLLOUT alone proves nothing. A
    // hang-up without a pending error gives FAILED with *so_error 0.
    if (e != 0 || (ev & (POLLERR | POLLHUP)) || !(ev & POLLOUT))
        return PLAT_SOCK_FAILED;
    return PLAT_SOCK_READY;
}

PLAT_sock_ready PLAT_sock_poll_accept(int sock, int* err)
{
    short ev = 0;
    PLAT_sock_ready r = plat_poll_once(sock, POLLIN, &ev, err);
    if (r != PLAT_SOCK_READY)
        return r;
    // FAILED leaves *err at 0, as the poll itself worked.
    return (ev & POLLIN) ? PLAT_SOCK_READY : PLAT_SOCK_FAILED;
}

int PLAT_sock_wait(PLAT_sock_wait_item* items, int count, int64_t timeout_us)
{
    thread_local std::vector<pollfd> fds;   // kept, so a wait allocates only to grow
    fds.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        // An item that asks for neither is still watched: poll reports errors and hang-ups
        // unasked.
        const short ev = short((items[i].readable ? POLLIN : 0) | (items[i].writable ? POLLOUT : 0));
        fds[size_t(i)] = pollfd{items[i].sock, ev, 0};
        items[i].ready = false;
    }
    const int64_t us = timeout_us > 0 ? timeout_us : 0;
    // Split into whole seconds and nanoseconds: 2500000 us becomes 2 s and 500000000 ns. A
    // negative time-out has become 0 above.
    const timespec limit{time_t(us / 1000000), long(us % 1000000) * 1000};
    sigset_t saved, during;
    // From here the close signals are blocked, so one arriving after the flag was read stays
    // pending until ppoll. Both ways out must put the saved mask back.
    if (plat_close_wait_begin(&saved, &during)) {
        plat_restore_signal_mask(saved);
        return -EINTR;
    }
    // ppoll swaps in the mask and waits as one step, so a pending close signal ends it with EINTR
    // instead of being slept through.
    const int n = ::ppoll(fds.data(), nfds_t(count), &limit, &during);
    // Kept before the mask is put back, since a later call may change errno.
    const int err = errno;
    plat_restore_signal_mask(saved);
    if (n < 0)
        return -err;
    for (int i = 0; i < count; ++i)
        items[i].ready = fds[size_t(i)].revents != 0;
    return n;
}

int PLAT_sock_recv(int sock, void* buf, int size)
{
    ssize_t n = ::recv(sock, buf, size_t(size), 0);
    if (n >= 0)
        return int(n);
    // Errors are negated to keep them apart from byte counts.
    return plat_would_block(errno) ? PLAT_SOCK_WOULDBLOCK : -errno;
}

int PLAT_sock_send(int sock, const void* data, int size)
{
    // The count may be less than `size` when the send buffer fills; the caller must send the rest
    // later. With MSG_NOSIGNAL a closed connection comes back as -EPIPE.
    ssize_t n = ::send(sock, data, size_t(size), MSG_NOSIGNAL);
    if (n >= 0)
        return int(n);
    return plat_would_block(errno) ? PLAT_SOCK_WOULDBLOCK : -errno;
}

void PLAT_sock_close(int sock)
{
    if (sock != PLAT_SOCK_INVALID)
        ::close(sock);
}

// inet_addr also takes shorter forms: "127.1" reads as 127.0.0.1.
uint32_t PLAT_sock_parse_dotted(const char* text)
{
    return ::inet_addr(text);
}

// The address of one getaddrinfo entry; family 0 for another kind.
static PLAT_sock_address plat_entry_address(const addrinfo& r)
{
    PLAT_sock_address a;
    if (r.ai_family == AF_INET && r.ai_addr) {
        a.family = PLAT_SOCK_IPV4;
        std::memcpy(a.bytes, &reinterpret_cast<const sockaddr_in*>(r.ai_addr)->sin_addr, 4);
    } else if (r.ai_family == AF_INET6 && r.ai_addr) {
        const sockaddr_in6* in6 = reinterpret_cast<const sockaddr_in6*>(r.ai_addr);
        a.family = PLAT_SOCK_IPV6;
        std::memcpy(a.bytes, &in6->sin6_addr, 16);
        a.scope = in6->sin6_scope_id;
    }
    return a;
}

PLAT_lookup_result PLAT_sock_lookup(const char* host)
{
    // No AI_ADDRCONFIG: it hides IPv6 addresses on a machine whose only
    // IPv6 address is the loopback one, and a connect that fails is tried
    // on the next address anyway.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo would list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    PLAT_lookup_result out;
    const int err = ::getaddrinfo(host, nullptr, &hints, &res);
    if (err != 0) {
        // EAI_SYSTEM only says that the cause is in errno, so that text is used instead.
        out.reason = err == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(err);
        return out;
    }
    for (const addrinfo* r = res; r != nullptr; r = r->ai_next) {
        const PLAT_sock_address a = plat_entry_address(*r);
        // The first of equal addresses stays, which keeps the system's order. The zone counts:
        // fe80::1 in zones 2 and 3 makes two entries.
        if (a.family != PLAT_SOCK_NO_FAMILY &&
            std::find(out.addresses.begin(), out.addresses.end(), a) == out.addresses.end())
            out.addresses.push_back(a);
    }
    ::freeaddrinfo(res);
    // A lookup that succeeds without a usable entry still gets a reason, so an empty list never
    // comes without one.
    if (out.addresses.empty())
        out.reason = ::gai_strerror(EAI_NODATA);
    return out;
}

const PLAT_sock_codes& PLAT_sock_code_table()
{
    // The values are matched to the fields by position, so their order must follow
    // PLAT_sock_codes. Built on the first call; the reference stays valid until the program exits.
    static const PLAT_sock_codes codes{ECONNABORTED, ECONNRESET, ENOTCONN,
                                       ESHUTDOWN, ETIMEDOUT, EPIPE};
    return codes;
}
