// Paths in FILE_path form and the operating-system folders of this run.
#include "files/file_path.h"

#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/file_error.h"
#include "files/hl_string.h"
#include "platform/plat_system.h"

#include <string_view>
#include <vector>

// The folder kinds that are looked up (and can fail): desktop to prefs.
static constexpr unsigned char file_dir_kinds = os_dir_prefs + 1;

// Module state: why lookups failed, so that each reason is logged once.
static struct {
    std::string problem[file_dir_kinds];   // the last failure of each kind; "" after a success
    std::string logged[file_dir_kinds];    // the failure of each kind last written to the log
} file_dirs;

// Why a folder below the home folder cannot be found.
static const char* const file_no_home = "HOME is unset or not an absolute path, and the password database "
                                        "gives this user no existing home folder";

// Folder text with exactly one trailing "/".
static std::string file_as_folder(std::string s)
{
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

// A folder variable of the environment; a relative value is ignored, as
// one that would resolve against the current folder.
static bool file_env_folder(const char* name, std::string& out)
{
    std::string value;
    if (!PLAT_getenv(name, value) || value[0] != '/')
        return false;
    out = file_as_folder(value);
    return true;
}

// The desktop: $XDG_DESKTOP_DIR, else ~/Desktop/ when it exists, else ~/.
// Returns "" or why there is none.
static std::string file_desktop_dir(std::string& out)
{
    if (file_env_folder("XDG_DESKTOP_DIR", out))
        return "";
    std::string home;
    if (!PLAT_home_folder(home))
        return file_no_home;
    home = file_as_folder(home);
    out = PLAT_folder_exists(home + "Desktop") ? home + "Desktop/" : home;
    return "";
}

// The per-user data folder $XDG_DATA_HOME/Volnair/ (default
// ~/.local/share/Volnair/), made when missing. Returns "" or why there is none.
static std::string file_prefs_dir(std::string& out)
{
    std::string base;
    if (!file_env_folder("XDG_DATA_HOME", base)) {
        std::string home;
        if (!PLAT_home_folder(home))
            return file_no_home;
        base = file_as_folder(home) + ".local/share/";
    }
    const std::string folder = base + "Volnair";
    if (const int err = PLAT_make_folders(folder, 0700))
        return "cannot make " + folder + ": " + FILE_error_text(err);
    out = folder + "/";
    return "";
}

// This run's private temporary folder. Returns "" or why there is none.
static std::string file_temp_dir(std::string& out)
{
    if (const int err = PLAT_private_temp_folder(out))
        return "cannot make a private folder in " + PLAT_temp_parent() + ": " + FILE_error_text(err);
    return "";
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

// Notes the outcome of a lookup of `kind`. A failure is logged once, as
// soon as the log is open; after a success the next failure is new.
static void file_note_lookup(unsigned char kind, const std::string& problem)
{
    static const char* const names[file_dir_kinds] = {"", "", "desktop", "", "temporary", "preferences"};
    file_dirs.problem[kind] = problem;
    if (problem.empty())
        file_dirs.logged[kind].clear();
    if (problem.empty() || problem == file_dirs.logged[kind] || !HL_log.is_open())
        return;
    file_dirs.logged[kind] = problem;
    HL_log << "FILE: no " << names[kind] << " folder: " << problem << "\n";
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
    out.clear();
    if (kind >= file_dir_kinds)
        return &out;   // no such folder; nothing to log for a caller's slip
    if (kind == os_dir_default_apps)
        kind = os_dir_desktop;   // one lookup, one log line
    std::string found, problem;
    if (kind == os_dir_desktop)
        problem = file_desktop_dir(found);
    else if (kind == os_dir_temp) {
        problem = file_temp_dir(found);
        file_log_swept_temp_folders();
    } else
        problem = file_prefs_dir(found);
    file_note_lookup(kind, problem);
    if (problem.empty())
        out = found;
    return FILE_native_to_path(out);
}

std::string FILE_os_dir_problem(unsigned char kind)
{
    if (kind == os_dir_default_apps)
        kind = os_dir_desktop;
    return kind < file_dir_kinds ? file_dirs.problem[kind] : "no such folder kind";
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
