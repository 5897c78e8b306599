// Fuzz target for the HTTP response parser: the status line, the header
// block and the body of one answer, fed whole and in pieces of random sizes
// (the first two input bytes choose them). Checks what the poller relies on:
// the body never passes the announced length, nothing is written before the
// header block ends, and once a whole feed completes the header block, any
// split of the same bytes reads the same status, headers and body count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/http.h"

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

static void feed(HTTP_connection& c, const std::string& text, uint32_t seed)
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

static void start(HTTP_connection& c, bool to_file)
{
    static const std::string sink = "/dev/null";
    HTTP_send_request(c, "/f", false, {{"Host", "h"}}, nullptr, 0, to_file ? &sink : nullptr);
}

static void check_invariants(const HTTP_connection& c, size_t size)
{
    if (c.content_length >= 0)
        check(c.received <= c.content_length);
    if (!c.headers_complete)
        check(c.received == 0 && c.file == nullptr);
    check(c.pending.size() <= size);
    check(c.received >= 0 && size_t(c.received) <= size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint32_t seed = 1u + data[0] + 256u * data[1];
    const bool to_file = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

    HTTP_connection whole, split;
    start(whole, to_file);
    start(split, to_file);
    feed(whole, text, 0);
    feed(split, text, seed);
    check_invariants(whole, text.size());
    check_invariants(split, text.size());
    if (whole.headers_complete) {
        check(split.headers_complete);
        check(split.status == whole.status && split.reason == whole.reason);
        check(split.headers == whole.headers);
        check(split.content_length == whole.content_length);
        if (to_file)
            check(split.received == whole.received && split.overrun == whole.overrun);
    }
    return 0;
}
