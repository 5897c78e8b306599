// http_wait: the downloads' sockets handed to one platform wait.
#include "files/http_wait.h"

#include <cstdint>
#include <vector>

#include "platform/plat_socket.h"

bool HTTP_wait(const HTTP_connection_index* indices, size_t count, double seconds)
{
    static std::vector<PLAT_sock_wait_item> items;   // kept, so a wait allocates only to grow
    items.clear();
    for (size_t i = 0; i < count; ++i) {
        const HTTP_wait_rec w = HTTP_waits_for(indices[i]);
        if (w.kind == HTTP_wait_nothing)
            return true;
        if (w.kind == HTTP_wait_stalled)
            continue;
        PLAT_sock_wait_item item;
        item.sock = w.handle;
        item.readable = w.kind == HTTP_wait_readable;
        item.writable = w.kind == HTTP_wait_writable;
        items.push_back(item);
    }
    const int64_t us = seconds > 0 ? int64_t(seconds * 1e6) : 0;
    return PLAT_sock_wait(items.data(), int(items.size()), us) > 0;
}
