// Registration list of installed copies.
#include "installer/servers/registry.h"

#include <fstream>

#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/file_ops.h"
#include "files/file_path.h"
#include "installer/planning/inst_settings.h"

std::vector<std::string> INST_install_registry;   // see registry.h

// The text of one read line: up to its first NUL, CR or LF.
static std::string reg_cut(const std::string& line)
{
    const size_t stop = line.find_first_of(std::string("\0\r\n", 3));
    return stop == std::string::npos ? line : line.substr(0, stop);
}

// The per-user data folder, or "" (with the warning) when the lookup failed.
static std::string reg_folder()
{
    std::string folder;
    FILE_os_dir(os_dir_prefs, folder);
    if (folder.empty() || folder.back() != '/') {
        HL_log << "WARNING: registration of this v-system folder failed!\n";
        return "";
    }
    return folder;
}

std::string INST_reg_file_path()
{
    const std::string folder = reg_folder();
    return folder.empty() ? "" : folder + "volnair_install.txt";
}

void INST_reg_read()
{
    INST_install_registry.clear();
    const std::string path = INST_reg_file_path();
    if (path.empty())
        return;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        const std::string folder = reg_cut(line);
        if (!folder.empty() && FILE_folder_exists(folder))
            INST_install_registry.push_back(folder);
    }
}

// Whether the file already holds `folder` as a whole line; sets `open_end`
// when its last byte is not a line feed (an unterminated last line).
static bool reg_has_line(const std::string& path, const std::string& folder, bool& open_end)
{
    open_end = false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (reg_cut(line) == folder)
            return true;
        open_end = in.eof() && !line.empty();
    }
    return false;
}

void INST_reg_append()
{
    const std::string path = INST_reg_file_path();
    if (path.empty())
        return;
    bool open_end = false;
    if (reg_has_line(path, INST_install_path, open_end))
        return;
    FILE_create_folder(HL_path_folder(path));
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) {
        HL_log << "WARNING: could not append registration file: " << path << "\n";
        return;
    }
    if (open_end)
        out << "\r\n";
    out << INST_install_path << "\r\n";
}
