// Fuzz target for the registration list of installed copies: the input is
// the list file (each "@" stands for a folder of this run that holds the
// existing folders "a" and "b", so inputs can name real folders). The read
// keeps only whole lines of the file that name existing folders, cut at
// their first NUL, CR or LF; an append of an existing folder is then read
// back, and the file ends with a line end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/support/core_runtime.h"
#include "files/file_ops.h"
#include "installer/planning/inst_settings.h"
#include "installer/servers/registry.h"

namespace fs = std::filesystem;

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

// This run's folder: the data folder the list lives in, and "a" and "b".
static const std::string& fuzz_root()
{
    static const std::string root = [] {
        const std::string r = core_temp_base() + "/vol-registry-fuzz-" + std::to_string(getpid()) + "/";
        fs::create_directories(r + "a");
        fs::create_directories(r + "b");
        setenv("XDG_DATA_HOME", (r + "data").c_str(), 1);
        return r;
    }();
    return root;
}

// True when `folder` stands in `text` as the start of a line, followed by
// a NUL, CR, LF or the end.
static bool fuzz_is_line_start(const std::string& text, const std::string& folder)
{
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at + 1)) {
        const size_t end = at + folder.size();
        const bool starts = at == 0 || text[at - 1] == '\n';
        const bool ends = end == text.size() || text[end] == '\0' || text[end] == '\r' || text[end] == '\n';
        if (starts && ends)
            return true;
    }
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& root = fuzz_root();
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '@')
            text += root;
        else
            text += static_cast<char>(data[i]);
    }
    const std::string file = INST_reg_file_path();
    check(file == root + "data/Volnair/volnair_install.txt");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }

    INST_reg_read();
    for (const std::string& folder : INST_install_registry) {
        check(!folder.empty());
        check(folder.find_first_of(std::string("\0\r\n", 3)) == std::string::npos);
        check(FILE_folder_exists(folder));
        check(fuzz_is_line_start(text, folder));
    }

    INST_install_path = root + "a/";
    INST_reg_append();
    const std::string after = core_read_file(file);
    check(after.compare(0, text.size(), text) == 0);   // only ever appended
    const std::string line = INST_install_path + "\r\n";
    check(after.size() == text.size() ||
          (after.size() >= line.size() && after.compare(after.size() - line.size(), line.size(), line) == 0));
    INST_reg_read();
    bool found = false;
    for (const std::string& folder : INST_install_registry)
        found = found || folder == INST_install_path;
    check(found);
    return 0;
}
