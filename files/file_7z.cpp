// The 7z reader (see FILE_un7z in file_compress.h).
#include "files/file_compress.h"
#include "files/file_compress_local.h"

#include <string>

#include <archive.h>
#include <archive_entry.h>

#include "files/file_error.h"
#include "platform/plat_files.h"
#include "platform/plat_system.h"

// Writes the current entry of `a` to `out_path` through a temporary name,
// within the budget.
static int un7z_entry(struct archive* a, struct archive_entry* entry, const std::string& out_path,
                      compress_budget& budget)
{
    if (archive_entry_size_is_set(entry) && uint64_t(archive_entry_size(entry)) > budget.left)
        return FILE_ERR_ZIP_TOO_BIG;
    PLAT_out_file out;
    // The reader gives the mode an entry made on Unix stored, and plain
    // read-write bits for any other.
    int err = PLAT_out_open(out, compress_absolute(out_path), compress_file_mode(archive_entry_perm(entry)));
    if (err != 0)
        return err;
    unsigned char* buf = compress_buffer();
    for (;;) {
        la_ssize_t n = archive_read_data(a, buf, compress_chunk);
        if (n < 0) {
            err = FILE_ERR_ZIP_CORRUPT;   // damaged data or a CRC-32 mismatch
            break;
        }
        if (n == 0)
            break;
        if (!compress_take(budget, static_cast<uint64_t>(n))) {
            err = FILE_ERR_ZIP_TOO_BIG;
            break;
        }
        if ((err = PLAT_out_write(out, buf, static_cast<size_t>(n))) != 0)
            break;
    }
    if (err != 0) {
        PLAT_out_abort(out);
        return err;
    }
    return PLAT_out_commit(out, false);
}

int FILE_un7z(const std::string& archive, const std::string& dest, std::string* rename, int rename_flag,
              const FILE_unpack_opts& opts)
{
    compress_budget budget{opts.max_bytes, opts.written};
    std::string abs = compress_absolute(archive);
    PLAT_in_file probe;
    int err = PLAT_in_open(probe, abs);
    if (err != 0)
        return err;
    PLAT_in_close(probe);
    // The reader turns the archive's UTF-16 names into the thread's
    // multibyte text: UTF-8 for the extraction's length.
    PLAT_utf8_text_scope utf8_names;
    struct archive* a = archive_read_new();
    archive_read_support_format_7zip(a);
    int result = 0;
    if (archive_read_open_filename(a, abs.c_str(), compress_chunk) != ARCHIVE_OK)
        result = FILE_ERR_ZIP_OPEN;
    bool first = true;
    while (result == 0) {
        struct archive_entry* entry = nullptr;
        int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc < ARCHIVE_WARN) {
            result = first ? FILE_ERR_ZIP_OPEN : FILE_ERR_ZIP_CORRUPT;
            break;
        }
        first = false;
        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFLNK)
            continue;  // links are never created; any item but a folder is a file
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* native = archive_entry_pathname(entry);
        std::string name = compress_entry_name(utf8 ? utf8 : native ? native : "");
        if (type == AE_IFDIR) {
            if (!name.empty() && name.back() == '/')
                name.pop_back();
            if (name.empty())
                continue;  // "./": the destination itself
            result = compress_safe_name(name, false) ? compress_place(budget, dest, name, true) : FILE_ERR_ZIP_CORRUPT;
            continue;
        }
        std::string out_path = dest + (rename_flag && rename ? *rename : name);
        if (!compress_safe_name(name, false) || !compress_safe_name(out_path.substr(dest.size()), false)) {
            result = FILE_ERR_ZIP_CORRUPT;
            break;
        }
        if ((result = compress_place(budget, dest, out_path.substr(dest.size()), false)) != 0)
            break;
        if (rename)
            *rename = out_path;
        result = un7z_entry(a, entry, out_path, budget);
        if (result == 0 && budget.written)
            budget.written->push_back(out_path.substr(dest.size()));
    }
    archive_read_free(a);
    return result;
}
