// File and folder operations (see file_ops.h) over the POSIX layer.
#include "files/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/hl_alert.h"
#include "core/hl_quit.h"
#include "core/hl_utils.h"
#include "core/hl_vars.h"
#include "files/file_path.h"
#include "files/hl_string.h"
#include "platform/plat_files.h"
#include "platform/plat_shell.h"

// Extensions that give a listed file its kind; ".OZ" is matched on the
// last three bytes instead.
struct file_ext_kind {
    const char* ext;
    int kind;
};
// FILE_accept_entry compares these with the last four bytes of a name in upper case, so a row must
// be four bytes long, dot included, and in upper case to match.
static const file_ext_kind file_ext_kinds[] = {
    {".BMP", 2},  {".PNG", 2},  {".ACF", 3},  {".AFL", 4},  {".WPN", 5},  {".WAV", 6},
    {".OBJ", 7},  {".FDR", 8},  {".SIT", 9},  {".REP", 10}, {".FMS", 11}, {".TRA", 13},
    {".CAR", 14}, {".SPA", 15}, {".REG", 16}, {".VSF", 17}, {".HGT", 18}, {".TXT", 20},
    {".PRO", 21},
};

static std::string file_absolute(const std::string& path)
{
    std::string abs = path;
    FILE_make_absolute(abs);
    return abs;
}

// `path` without its final "/"; the root stays "/".
static std::string file_without_slash(const std::string& path)
{
    std::string p = path;
    if (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// Only the bytes a to z change, whatever the locale; the bytes of multibyte UTF-8 characters stay,
// and so does the length.
static std::string file_upper_ascii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

static bool file_starts_nocase(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && file_upper_ascii(s.substr(0, prefix.size())) == file_upper_ascii(prefix);
}

bool FILE_exists(const std::string& path)
{
    return !path.empty() && PLAT_readable_file(file_absolute(path));
}

bool FILE_folder_exists(const std::string& path)
{
    std::string p = file_without_slash(path);
    if (p.empty())
        return false;
    PLAT_file_info info;
    return PLAT_stat(file_absolute(p), info) == 0 && info.is_dir;
}

// PLAT_lstat looks at the entry itself, so a link whose target is gone still counts, unlike in
// FILE_folder_exists, which asks about the target.
bool FILE_entry_exists(const std::string& path)
{
    std::string p = file_without_slash(path);
    if (p.empty())
        return false;
    PLAT_file_info info;
    return PLAT_lstat(file_absolute(p), info) == 0;
}

// 0200 is the owner's write bit. A folder, a link or an entry that cannot be examined answers
// false.
bool FILE_is_read_only(const std::string& path)
{
    PLAT_file_info info;
    return PLAT_lstat(file_absolute(path), info) == 0 && info.is_file && !(info.mode & 0200);
}

int FILE_delete(const std::string& path)
{
    if (path.empty())
        return ENOENT;
    std::string abs = file_absolute(path);
    // A final "/" chooses the folder call: "a/b/" goes to PLAT_rmdir as "a/b", while "a/b" is
    // unlinked. The root is left empty by the pop and gives EBUSY.
    if (abs.back() == '/') {
        abs.pop_back();
        return abs.empty() ? EBUSY : PLAT_rmdir(abs);
    }
    return PLAT_unlink(abs);
}

int FILE_delete_tree(const std::string& folder)
{
    if (folder.empty())
        return ENOENT;
    // A path of slashes alone, such as "/" or "//", names the root and is refused before anything
    // is deleted.
    if (folder.find_first_not_of('/') == std::string::npos)
        return EPERM;
    // Names the listing hides (dot-names) stay, as the listing does not see
    // them, except the temporaries of killed writers.
    return PLAT_delete_tree(file_absolute(file_without_slash(folder)), true);
}

int FILE_probe_write(const std::string& path)
{
    return PLAT_probe_write(file_absolute(path));
}

int FILE_make_writable(const std::string& path)
{
    std::string abs = file_absolute(path);
    PLAT_file_info info;
    int err = PLAT_lstat(abs, info);
    // One return serves three cases: the error of a failed lstat, and 0 for a link, which is left
    // alone, or an entry already writable. Otherwise mode 0444 becomes 0644.
    if (err != 0 || info.is_link || (info.mode & 0200))
        return err;
    return PLAT_chmod(abs, info.mode | 0200);
}

// One `err` runs through the whole copy: once it is nonzero the later steps are skipped, and the
// end aborts the output instead of committing it. The first error is the one returned.
static int file_copy_one(const std::string& source, const std::string& dest)
{
    PLAT_file_info info;
    PLAT_in_file in;
    int err = PLAT_in_open(in, source);
    if (err == 0)
        err = PLAT_stat(source, info);
    PLAT_out_file out;
    if (err == 0)
        err = PLAT_out_open(out, dest, info.mode & 0777);
    static const size_t chunk = 256 * 1024;
    std::vector<char> buf(err == 0 ? chunk : 0);
    while (err == 0) {
        size_t got = 0;
        err = PLAT_in_read(in, buf.data(), chunk, got);
        // A read of 0 bytes without an error is the end of the file. With full reads, 600 KB comes
        // as 256, 256 and 88 KB, then 0.
        if (err != 0 || got == 0)
            break;
        err = PLAT_out_write(out, buf.data(), got);
    }
    PLAT_in_close(in);
    if (err == 0)
        err = PLAT_out_commit(out);
    else
        PLAT_out_abort(out);
    // With a umask of 022, a source of mode 0775 is created as 0755 and gets its 0775 back here.
    if (err == 0)
        PLAT_chmod(dest, info.mode & 07777);  // the umask may have taken bits off
    return err;
}

int FILE_copy_tree(const std::string& source, const std::string& dest)
{
    // Only real folders are descended into: a link to a folder above would
    // never end.
    PLAT_file_info info;
    // A source that cannot be examined also goes this way, so that the open in file_copy_one
    // reports the reason.
    if (PLAT_lstat(file_absolute(source), info) != 0 || !info.is_dir)
        return file_copy_one(file_absolute(source), file_absolute(dest));
    FILE_create_folder(dest + "/");
    std::vector<std::string> names;
    std::vector<int> kinds;
    // FILE_kind_file lets every kind through, folders included, but names starting with a dot are
    // not listed and so not copied. The added "/" meets the listing's demand for a closing
    // separator.
    FILE_list_folder(source + "/", FILE_kind_file, names, kinds);
    for (const std::string& name : names) {
        int err = FILE_copy_tree(source + "/" + name, dest + "/" + name);
        if (err != 0)
            return err;
    }
    return 0;
}

int FILE_create_folder(const std::string& path)
{
    std::string p = file_without_slash(path);
    // An empty path answers EEXIST, which FILE_create_failed does not count as a failure.
    if (p.empty())
        return EEXIST;
    return PLAT_mkdir(file_absolute(p));
}

int FILE_disk_space(const std::string& path, uint64_t* total_bytes, uint64_t* free_bytes)
{
    uint64_t total = 0, avail = 0;
    int err = PLAT_disk_space(file_absolute(HL_path_folder(path)), total, avail);
    if (err != 0)
        return err;
    // Either pointer may be null, and neither target is written when the query fails.
    if (total_bytes)
        *total_bytes = total;
    if (free_bytes)
        *free_bytes = avail;
    return 0;
}

bool FILE_delete_failed(int)
{
    return false;
}

bool FILE_create_failed(int code)
{
    // A folder that is already there is as good as a new one, so compress_place can unpack into
    // existing folders.
    return code != 0 && code != EEXIST && code != 183;
}

// `kind` comes in as folder or plain file and goes out refined by the extension; it may have
// changed even when the answer is false. "wing.acf" gives ".ACF" and so kind 3.
bool FILE_accept_entry(const std::string& folder, const std::string& name, int wanted, int& kind)
{
    if (kind == FILE_kind_file) {
        std::string ext = file_upper_ascii(name.size() > 4 ? name.substr(name.size() - 4) : name);
        for (const file_ext_kind& e : file_ext_kinds)
            if (ext == e.ext)
                kind = e.kind;
        // The tail is four bytes, so "a.oz" arrives as "A.OZ" and only its last three bytes can be
        // compared.
        if (ext.size() >= 3 && ext.compare(ext.size() - 3, 3, ".OZ") == 0)
            kind = 19;
    }
    if (wanted == FILE_kind_panel) {
        // The first 32 bytes are "Resources/bitmaps/cockpit/-panel", so anything below a folder
        // whose name starts with "-panel" there is left out, in either case.
        static const std::string panels = std::string("Resources/bitmaps/cockpit/-panels-/").substr(0, 32);
        std::string joined = folder + name;
        if (file_starts_nocase(joined, panels))
            return false;
        if (joined.size() >= 6) {
            // The six-byte tail of "gear-2.png" is "-2.png", whose first three bytes are "-2.";
            // such numbered images are left out. The size test keeps the subtraction from
            // wrapping.
            std::string tail = joined.substr(joined.size() - 6, 3);
            if (tail == "-1." || tail == "-2." || tail == "-3." || tail == "-4.")
                return false;
        }
    }
    if (name.empty() || name[0] == '.')
        return false;
    // Folders pass whatever is wanted, and FILE_kind_file as the wish takes every kind; a panel
    // listing takes images.
    return kind == FILE_kind_folder || kind == wanted || wanted == FILE_kind_file ||
           (wanted == FILE_kind_panel && kind == FILE_kind_image);
}

static int file_list_commands(const std::string& folder, int wanted, std::vector<std::string>& names,
                              std::vector<int>& kinds)
{
    if (wanted == FILE_kind_commands)
        CMD_list_children(folder, names);
    for (std::string& n : names) {
        int kind = wanted;
        // A closing separator marks a name that has children: it is cut off and the kind becomes
        // folder. With FILE_kind_none the list is empty and the loop does nothing.
        if (!n.empty() && (n.back() == '/' || n.back() == '\\')) {
            n.pop_back();
            kind = FILE_kind_folder;
        }
        kinds.push_back(kind);
    }
    return static_cast<int>(names.size());
}

// Both lists are replaced, not added to, and run in step: kinds[i] belongs to names[i]. The count
// is returned.
int FILE_list_folder(const std::string& folder, int wanted, std::vector<std::string>& names,
                     std::vector<int>& kinds)
{
    names.clear();
    kinds.clear();
    if (wanted == FILE_kind_none || wanted == FILE_kind_commands)
        return file_list_commands(folder, wanted, names, kinds);
    std::string abs = file_absolute(folder);
    if (abs.size() > 3 && abs.back() != '/' && abs.back() != '\\')
        ZAZIZU_alert(0, "Working path does not appear to be a directory!",
                     "This is not consistent with my labelling practices!",
                     "I need to end all paths with the directory indicator!", abs, t_crash, "FILE_ops", 560);
    std::vector<PLAT_dir_entry> entries;
    PLAT_list_dir(abs, entries);
    std::vector<std::pair<std::string, int>> kept;
    for (PLAT_dir_entry& e : entries) {
        int kind = e.is_dir ? FILE_kind_folder : FILE_kind_file;
        // The folder is passed as the caller gave it, not made absolute, because the panel test
        // compares it with a path that starts at "Resources/".
        if (FILE_accept_entry(folder, e.name, wanted, kind))
            kept.emplace_back(std::move(e.name), kind);
    }
    // Case-free order; names equal but for case keep a byte order so the
    // listing is the same on every run.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        const std::string& x = a.first;
        const std::string& y = b.first;
        // Neither name being less means they are equal but for case; then bytes decide, and
        // "A.txt" comes before "a.txt".
        if (STR_nocase_less(x.data(), x.data() + x.size(), y.data(), y.data() + y.size()))
            return true;
        if (STR_nocase_less(y.data(), y.data() + y.size(), x.data(), x.data() + x.size()))
            return false;
        return x < y;
    });
    for (auto& k : kept) {
        names.push_back(std::move(k.first));
        kinds.push_back(k.second);
    }
    return static_cast<int>(names.size());
}

// A relative path becomes "./path": never taken as an option, never
// looked up on PATH.
static std::string file_spawn_path(const std::string& abs)
{
    return abs[0] == '/' ? abs : "./" + abs;
}

static int file_spawn_program(const std::string& abs, const std::string& params)
{
    std::vector<std::string> argv{file_spawn_path(abs)};
    // The parameters travel as one argument, never split at spaces: "-a b" is a single entry.
    // Empty ones add no argument.
    if (!params.empty())
        argv.push_back(params);
    return PLAT_spawn(argv);
}

// The end after another program started: the full shut-down when asked,
// then exit code 1 through the C library, so the exit handlers run.
[[noreturn]] static void file_exit_after_start(int shut_down)
{
    if (shut_down)
        HL_quit(1);
    std::exit(HL_exit_relaunch);
}

// Returns only when nothing was started. A file that is not executable is handed to the system's
// opener, and `params` is then not used.
int FILE_open_and_exit(const std::string& path, const std::string& params, int shut_down)
{
    const std::string abs = file_absolute(path);
    if (!FILE_entry_exists(abs))
        return ENOENT;
    const int err = PLAT_is_executable(abs) ? file_spawn_program(abs, params)
                                            : PLAT_spawn({PLAT_opener(), file_spawn_path(abs)});
    if (err != 0)
        return err;
    file_exit_after_start(shut_down);
}

int FILE_start_program(const std::string& path, const std::string& params)
{
    if (path.empty())
        return ENOENT;
    const std::string abs = file_absolute(path);
    PLAT_file_info info;
    // The entry itself is examined, as a link must be seen here to be refused with ELOOP. Unlike
    // FILE_open_and_exit, a file that is not executable gives EACCES, not the opener.
    if (const int err = PLAT_lstat(abs, info))
        return err;
    if (info.is_link)
        return ELOOP;
    if (!PLAT_is_executable(abs))
        return EACCES;
    return file_spawn_program(abs, params);
}

int FILE_run_and_exit(const std::string& path, const std::string& params, int shut_down)
{
    // The program must have started before this one ends; on an error the caller goes on running.
    if (const int err = FILE_start_program(path, params))
        return err;
    file_exit_after_start(shut_down);
}
