// Directory file reader.
#include "installer/directory/dir_read.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string_view>

#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/file_error.h"
#include "files/file_path.h"
#include "files/vmap.h"
#include "installer/directory/file_table.h"
#include "installer/directory/text_scan.h"
#include "installer/directory/tile_files.h"

// Lines whose path tail holds one of these are not part of this installer.
static const std::string_view dir_skip_words[] = {"900 red terrain", "Zoziv Evode Dizazodi"};

// Accepted versions of the header; the list ends with 0.
static const int dir_versions[] = {840, 900, 0};

// What one reading carries from line to line.
struct dir_reading {
    std::string folder;      // rest of the last DIR line
    int32_t disk = 0;        // integer of the last DISK line
    std::string prev_path;   // path of the last accepted FILE line
    INST_file_version rec;   // the record being built
};

static bool dir_has_skip_word(std::string_view tail)
{
    for (std::string_view word : dir_skip_words)
        if (tail.find(word) != std::string_view::npos)
            return true;
    return false;
}

// The longest path and path component any file system of the user's
// takes; a catalogue path past either can never be installed.
static const size_t dir_path_max = 4096;
static const size_t dir_name_max = 255;

// Bytes of a skipped path that its log line shows.
static const size_t dir_path_shown = 80;

static bool dir_path_fits(const std::string& path)
{
    if (path.size() > dir_path_max)
        return false;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end - start > dir_name_max)
            return false;
        start = end + 1;
    }
    return true;
}

static int32_t dir_clamp_os(int32_t code) { return std::clamp(code, 0, INST_OS_CODE_LAST); }

// One FILE line after its keyword. Returns 1 when its path names no file.
static int dir_file_line(TXT_cursor& t, dir_reading& r, std::string& no_file_path)
{
    INST_file_version& v = r.rec;
    TXT_token(t);   // first field: not used
    v.os_code = dir_clamp_os(TXT_integer(t));
    v.spare = TXT_integer(t);
    v.size_download = static_cast<float>(TXT_integer(t));
    v.size_install = static_cast<float>(TXT_integer(t));
    const std::string_view sig = TXT_token(t);
    const std::string_view tail = TXT_rest_of_line(t);
    TXT_next_line(t);
    if (dir_has_skip_word(tail))
        return 0;

    v.path.clear();
    v.path.reserve(r.folder.size() + tail.size());
    v.path.append(r.folder).append(tail);
    if (!v.path.empty() && v.path.back() == '/') {
        no_file_path = v.path;
        return 1;
    }
    if (!dir_path_fits(v.path)) {
        HL_log << "DIRECTORY: skipped a path too long for any file system (" << v.path.size()
               << " bytes): " << HL_outside(v.path.substr(0, dir_path_shown)) << "...\n";
        return 0;
    }
    if (!FILE_path_stays_inside(v.path)) {
        HL_log << "DIRECTORY: skipped a path that leaves the install folder: " << HL_outside(v.path) << "\n";
        return 0;
    }
    v.sig_want.assign(sig);
    v.sig_have.clear();
    v.disk = r.disk;
    v.up_to_date = 0;
    v.to_download = 0;
    v.to_delete = 0;
    v.progress_start = 0.0f;
    INST_dir_classify_tile(v.path, v);
    if (INST_file_table_add(std::move(v), r.prev_path) != 0) {
        no_file_path = r.rec.path;
        return 1;
    }
    return 0;
}

int INST_dir_read_body(const char* begin, const char* end, std::string& no_file_path)
{
    TXT_cursor t{begin, end};
    dir_reading r;
    TXT_skip_line_ends(t);
    while (t.cur < t.end) {
        if (TXT_match_keyword(t, "DIR", false)) {
            r.folder.assign(TXT_rest_of_line(t));
            TXT_next_line(t);
        } else if (TXT_match_keyword(t, "DISK", false)) {
            r.disk = TXT_integer(t);
            TXT_next_line(t);
        } else if (TXT_match_keyword(t, "FILE", false)) {
            if (dir_file_line(t, r, no_file_path) != 0)
                return 1;
        } else {
            TXT_next_line(t);
        }
    }
    return 0;
}

// Why a directory file gave no bytes to map.
static std::string dir_unmapped_fault(const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return "it cannot be read (" + FILE_error_text(ec.value()) + ")";
    return size == 0 ? "it is empty" : "it cannot be mapped";
}

int INST_dir_read(const std::string& path, std::string* fault)
{
    INST_file_table_clear();

    VMAP_file map(path);
    std::string why;
    if (map.begin == nullptr) {
        why = dir_unmapped_fault(path);
    } else if (map.check_file(VMAP_text, dir_versions, "INSTALLER") == 0) {
        map.VMAP_destroy();
        return INST_dir_refused;
    } else if (std::string no_file; INST_dir_read_body(map.cursor, map.end, no_file) != 0) {
        why = "the path \"" + no_file + "\" of a FILE line names no file";
        INST_file_table_clear();   // a catalogue read in part is no catalogue
    }
    map.VMAP_destroy();
    if (why.empty())
        return INST_dir_built;
    if (fault)
        *fault = why;
    return INST_dir_damaged;
}
