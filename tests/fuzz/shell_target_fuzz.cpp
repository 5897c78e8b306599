// Fuzz target for what may be handed to the desktop's opener: any text as
// a page address a server supplies (which the notice passes on only when it
// is a web address) and as a target of our own. Whatever passes:
// - is not empty, does not start with "-" (an option to the opener), and
//   holds no control byte;
// - names no scheme but http or https: when it starts as a URI does (a
//   letter, then letters, digits, "+", "-" or ".", then ":"), that scheme is
//   http or https, case-free, followed by "//";
// - from a server, is always an http or https address.
//
// Seeds (written into an empty corpus folder): web addresses, paths, other
// schemes, option-like and control-byte targets.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/hl_alert.h"
#include "installer/servers/notices.h"
#include "tests/support/fuzz_support.h"

namespace {

// The scheme `t` starts with as a URI reader sees one, lower case; "" for none.
std::string uri_scheme(const std::string& t)
{
    if (t.empty() || !std::isalpha(static_cast<unsigned char>(t[0])))
        return "";
    size_t i = 1;
    while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '+' || t[i] == '-' ||
                            t[i] == '.'))
        ++i;
    if (i >= t.size() || t[i] != ':')
        return "";
    std::string s;
    for (size_t k = 0; k < i; ++k)
        s += static_cast<char>(std::tolower(static_cast<unsigned char>(t[k])));
    return s;
}

void write_seeds(const std::string& folder)
{
    const char* const seeds[] = {"http://www.example.org/new", "HTTPS://example.org/a?b=c#d", "/home/user/readme.txt",
                                 "readme.txt", "file:///etc/passwd", "javascript:alert(1)", "--help",
                                 "http://a\nb", "x:y", "C:\\page.html", "mailto:a@b", "http:/bad",
                                 "ftp://host/f", "smb://host/share", "a/b:c", "http://h/\x7f"};
    int n = 0;
    for (const char* s : seeds)
        fuzz_write_seed(folder, "seed" + std::to_string(n++), s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_prepare(argc, argv, {}, write_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string t(reinterpret_cast<const char*>(data), size);
    const bool ok = HL_shell_target_ok(t);
    if (ok) {
        fuzz_check(!t.empty() && t[0] != '-');
        for (unsigned char c : t)
            fuzz_check(c >= 0x20 && c != 0x7f);
        const std::string scheme = uri_scheme(t);
        fuzz_check(scheme.empty() || ((scheme == "http" || scheme == "https") && t.compare(scheme.size(), 3, "://") == 0));
    }
    if (ok && INST_is_web_address(t)) {
        const std::string scheme = uri_scheme(t);
        fuzz_check(scheme == "http" || scheme == "https");
    }
    return 0;
}
