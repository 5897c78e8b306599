// Fuzz target for the server list reader and the server options: the
// keyword reader over exactly the input's bytes with either release folder
// chosen, and the option value split and clone count over the input as
// text. Every record kept must suit the HTTP client, and the cursor must
// stay inside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "installer/directory/text_scan.h"
#include "installer/servers/server_list.h"
#include "installer/servers/server_options.h"

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

static void check_records()
{
    for (const INST_server_rec& r : INST_server_list) {
        check(!r.host.empty() && r.host.back() != '/' && r.host.back() != '\\');
        for (char c : r.host)
            check(static_cast<unsigned char>(c) >= 0x21);   // the client sends the host as it stands
        check(!r.path.empty() && r.path.front() == '/' && r.path.back() == '/');
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    for (int beta = 0; beta < 2; ++beta) {
        INST_server_list.clear();
        INST_release_folder = "Not Yet Scanned";
        INST_beta_wanted = beta;
        TXT_cursor t{bytes.get(), bytes.get() + size};
        std::string page;
        const bool ended = INST_server_list_scan(t, page);
        check(t.cur >= bytes.get() && t.cur <= bytes.get() + size);
        check(ended || page.size() <= size);
        check_records();
    }

    const std::string value(reinterpret_cast<const char*>(data), size);
    INST_server_list.clear();
    INST_server_list_add(INST_server_from_option(value));
    check_records();
    const int32_t n = INST_server_clone_count(value);
    const bool short_number = !value.empty() && value.size() <= 9 &&
                              value.find_first_not_of("0123456789") == std::string::npos;
    check(!short_number || n == std::atoi(value.c_str()));
    INST_server_list.clear();
    return 0;
}
