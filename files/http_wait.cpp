// http_wait: the downloads' sockets handed to one platform wait, in slices
// while a host-name lookup runs.
#include "files/http_wait.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/hl_utils.h"
#include "platform/plat_socket.h"

// A lookup's end cannot be waited on with the sockets: while one runs, the
// wait sleeps in slices this long and looks at the lookups between them.
static const double http_wait_lookup_slice = 0.01;   // seconds

static int64_t http_wait_us(double seconds)
{
    return seconds > 0 ? int64_t(seconds * 1e6) : 0;
}

// Waits for the sockets of `items` or the end of one of `lookups` (not
// empty) until `seconds` pass.
static bool http_wait_with_lookups(std::vector<PLAT_sock_wait_item>& items,
                                   const std::vector<HTTP_connection_index>& lookups, double seconds)
{
    const double end = HL_seconds() + seconds;
    for (;;) {
        for (HTTP_connection_index k : lookups)
            if (HTTP_lookup_done(k))
                return true;
        const double left = end - HL_seconds();
        if (left <= 0)
            return false;
        const int n = PLAT_sock_wait(items.data(), int(items.size()),
                                     http_wait_us(std::min(left, http_wait_lookup_slice)));
        if (n != 0)
            return n > 0;   // a socket is ready, or a signal ended the wait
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
        PLAT_sock_wait_item item;
        item.sock = w.handle;
        item.readable = w.kind == HTTP_wait_readable;
        item.writable = w.kind == HTTP_wait_writable;
        items.push_back(item);
    }
    if (!lookups.empty())
        return http_wait_with_lookups(items, lookups, seconds);
    return PLAT_sock_wait(items.data(), int(items.size()), http_wait_us(seconds)) > 0;
}
