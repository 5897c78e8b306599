// http_wait: the downloads' sockets, their connects under way and the lookup
// threads' wake handle handed to one platform wait.
#include "files/http_wait.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/hl_utils.h"
#include "platform/plat_lookup.h"
#include "platform/plat_socket.h"

// Without a wake handle, a lookup's end cannot be waited on with the
// sockets: while one runs, the wait sleeps in slices this long.
static const double http_wait_lookup_slice = 0.01;   // seconds

static int64_t http_wait_us(double seconds)
{
    return seconds > 0 ? int64_t(seconds * 1e6) : 0;
}

static void http_wait_add(std::vector<PLAT_sock_wait_item>& items, int sock, bool readable, bool writable)
{
    PLAT_sock_wait_item item;
    item.sock = sock;
    item.readable = readable;
    item.writable = writable;
    items.push_back(item);
}

// The earlier connects of index k that still run beside its socket.
static void http_wait_add_racing(std::vector<PLAT_sock_wait_item>& items, HTTP_connection_index k)
{
    const HTTP_connection* c = k < HTTP_client.connections.size() ? HTTP_client.connections[k] : nullptr;
    if (c)
        for (const HTTP_attempt& a : c->racing)
            http_wait_add(items, a.socket->handle(), false, true);
}

// Waits for the sockets of `items` or the end of one of `lookups` (not
// empty) until `seconds` pass.
static bool http_wait_with_lookups(std::vector<PLAT_sock_wait_item>& items,
                                   const std::vector<HTTP_connection_index>& lookups, double seconds)
{
    const int wake = PLAT_lookup_wake_handle();
    const bool sliced = wake == PLAT_SOCK_INVALID;
    if (!sliced)
        http_wait_add(items, wake, true, false);
    const double end = HL_seconds() + seconds;
    for (;;) {
        // Drained first: a lookup that ends after the look below wakes the wait.
        PLAT_lookup_wake_drain();
        for (HTTP_connection_index k : lookups)
            if (HTTP_lookup_done(k))
                return true;
        const double left = end - HL_seconds();
        if (left <= 0)
            return false;
        const int n = PLAT_sock_wait(items.data(), int(items.size()),
                                     http_wait_us(sliced ? std::min(left, http_wait_lookup_slice) : left));
        const int woken = n > 0 && !sliced && items.back().ready ? n - 1 : n;
        if (woken != 0)
            return woken > 0;   // a socket is ready, or a signal ended the wait
    }
}

bool HTTP_wait(const HTTP_connection_index* indices, size_t count, double seconds)
{
    static std::vector<PLAT_sock_wait_item> items;   // kept, so a wait allocates only to grow
    static std::vector<HTTP_connection_index> lookups;
    items.clear();
    lookups.clear();
    for (size_t i = 0; i < count; ++i) {
        const HTTP_wait_rec w = HTTP_waits_for(indices[i]);
        if (w.kind == HTTP_wait_nothing)
            return true;
        if (w.kind == HTTP_wait_lookup)
            lookups.push_back(indices[i]);
        if (w.kind == HTTP_wait_stalled || w.kind == HTTP_wait_lookup)
            continue;
        if (w.due > 0) {
            // The next address is tried at `due` of the client's clock.
            const double to_due = double(w.due) - double(HTTP_now());
            if (to_due <= 0)
                return true;
            seconds = std::min(seconds, to_due);
        }
        http_wait_add(items, w.handle, w.kind == HTTP_wait_readable, w.kind == HTTP_wait_writable);
        if (w.kind == HTTP_wait_writable)
            http_wait_add_racing(items, indices[i]);
    }
    if (!lookups.empty())
        return http_wait_with_lookups(items, lookups, seconds);
    return PLAT_sock_wait(items.data(), int(items.size()), http_wait_us(seconds)) > 0;
}
