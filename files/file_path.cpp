// Paths in FILE_path form and the operating-system folders of this run.
#include "files/file_path.h"

#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/hl_string.h"
#include "platform/plat_system.h"

#include <string_view>
#include <vector>

// The result of a failed folder lookup.
static const char* const file_fallback_dir = "C:\\";

// Folder text with exactly one trailing "/".
static std::string file_as_folder(std::string s)
{
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

// The desktop: $XDG_DESKTOP_DIR, else ~/Desktop/ when it exists, else ~/.
static bool file_desktop_dir(std::string& out)
{
    if (PLAT_getenv("XDG_DESKTOP_DIR", out)) {
        out = file_as_folder(out);
        return true;
    }
    std::string home;
    if (!PLAT_getenv("HOME", home))
        return false;
    home = file_as_folder(home);
    out = PLAT_folder_exists(home + "Desktop") ? home + "Desktop/" : home;
    return true;
}

// The per-user data folder $XDG_DATA_HOME/Volnair/ (default
// ~/.local/share/Volnair/), made when missing.
static bool file_prefs_dir(std::string& out)
{
    std::string base;
    if (!PLAT_getenv("XDG_DATA_HOME", base)) {
        std::string home;
        if (!PLAT_getenv("HOME", home))
            return false;
        base = file_as_folder(home) + ".local/share";
    }
    out = file_as_folder(base) + "Volnair/";
    return PLAT_make_folders(out.substr(0, out.size() - 1), 0700);
}

// Logs the folders of ended runs that making the temporary folder removed,
// once the log is open (a copy started from the disc asks before that).
static void file_log_swept_temp_folders()
{
    if (!HL_log.is_open())
        return;
    std::vector<std::string> swept;
    PLAT_take_swept_temp_folders(swept);
    for (const std::string& folder : swept)
        HL_log << "TEMP: removed " << folder << ", the temporary folder of a run that has ended\n";
    if (!swept.empty())
        HL_log.flush();
}

static bool file_has_drive_prefix(const std::string& s)
{
    return s.size() > 2 && s[1] == ':' && s[2] == '\\';
}

std::string* FILE_os_dir(unsigned char kind, std::string& out)
{
    if (kind == os_dir_this_app) {
        HL_app_path(out, 0);
        return &out;
    }
    if (kind == os_dir_this_app_file) {
        HL_app_path(out, 1);
        return &out;
    }
    std::string found;
    bool ok = false;
    if (kind == os_dir_desktop || kind == os_dir_default_apps)
        ok = file_desktop_dir(found);
    else if (kind == os_dir_temp) {
        ok = PLAT_private_temp_folder(found);
        file_log_swept_temp_folders();
    }
    else if (kind == os_dir_prefs)
        ok = file_prefs_dir(found);
    out = ok ? found : file_fallback_dir;
    return FILE_native_to_path(out);
}

std::string* FILE_native_to_path(std::string& s)
{
    // A native path here is already a FILE_path: "/" separates, and every
    // other byte, ":" and "\\" and bytes that are no UTF-8 alike, belongs to
    // a name, so nothing is changed.
    return &s;
}

bool FILE_is_absolute(const std::string& s)
{
    if (file_has_drive_prefix(s))
        return true;
    return !s.empty() && (s[0] == '/' || s[0] == '\\');
}

bool FILE_path_stays_inside(const std::string& rel)
{
    if (rel.empty() || rel[0] == '/' || rel[0] == '\\')
        return false;
    const char drive = static_cast<char>(rel[0] | 0x20);
    if (rel.size() >= 2 && rel[1] == ':' && drive >= 'a' && drive <= 'z')
        return false;
    size_t start = 0;
    for (size_t i = 0; i <= rel.size(); ++i) {
        const unsigned char c = i < rel.size() ? static_cast<unsigned char>(rel[i]) : '/';
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c != '/' && c != '\\')
            continue;
        const std::string_view part(rel.data() + start, i - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = i + 1;
    }
    return true;
}

void FILE_make_absolute(std::string& s)
{
    if (!FILE_is_absolute(s))
        s.insert(0, HL_root_folder);
}

void FILE_path_to_native(const std::string& path, std::u16string& out)
{
    std::string copy = path;
    FILE_make_absolute(copy);
    UTF_8_to_16(copy, out);
}

void FILE_os_dir_remove_temp()
{
    PLAT_remove_private_temp_folder();
}
