// Zip and 7z extraction and file MD5 signatures (see file_compress.h).
#include "files/file_compress.h"

#include <cerrno>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <md5.h>
#include <minizip/unzip.h>

#include "core/hl_log.h"
#include "core/hl_memory.h"
#include "files/file_error.h"
#include "files/file_ops.h"
#include "files/file_path.h"
#include "platform/plat_files.h"

// Bytes read or inflated per step: large enough for full-speed reads, small
// enough that any file size runs in bounded memory.
static const size_t compress_chunk = 512 * 1024;

// The longest entry name read from a zip archive; longer names are refused.
static const size_t compress_name_max = 255;

// Source file name of the failure log lines.
static const char* const compress_source = "FILE_compress";

// The per-thread transfer buffer (extraction runs on the main thread; the
// MD5 may run on several threads at once).
static unsigned char* compress_buffer()
{
    static thread_local std::vector<unsigned char> buf(compress_chunk);
    return buf.data();
}

static std::string compress_absolute(const std::string& path)
{
    std::string abs = path;
    FILE_make_absolute(abs);
    return abs;
}

// Permission bits an extracted file is created with (less the umask): read
// and write, and of the entry's own mode only the execute bits, so that a
// program keeps what it needs to start while no archive can ask for a
// set-id or sticky file.
static unsigned compress_file_mode(unsigned entry_mode)
{
    return 0666 | (entry_mode & 0111);
}

// True when the entry `name` stays inside the folder it is extracted to
// (FILE_path_stays_inside); a folder entry's name may end in one "/".
static bool compress_safe_name(const std::string& name, bool folder)
{
    if (folder && !name.empty() && name.back() == '/')
        return FILE_path_stays_inside(name.substr(0, name.size() - 1));
    return FILE_path_stays_inside(name);
}

int FILE_md5_hex(const std::string& path, std::string& out)
{
    PLAT_in_file in;
    int err = PLAT_in_open(in, compress_absolute(path));
    if (err != 0)
        return err;
    unsigned char* buf = static_cast<unsigned char*>(MEM_malloc(static_cast<int>(compress_chunk)));
    if (!buf) {
        PLAT_in_close(in);
        return ENOMEM;
    }
    MD5_CTX ctx;
    MD5Init(&ctx);
    size_t got = 0;
    while ((err = PLAT_in_read(in, buf, compress_chunk, got)) == 0 && got > 0)
        MD5Update(&ctx, buf, got);
    MEM_free(buf);
    PLAT_in_close(in);
    if (err != 0)
        return err;
    char hex[MD5_DIGEST_STRING_LENGTH];
    out = MD5End(&ctx, hex);   // lower-case hexadecimal digits
    return 0;
}

std::string FILE_md5_of_bytes(const std::string& data)
{
    char hex[MD5_DIGEST_STRING_LENGTH];
    return MD5Data(reinterpret_cast<const uint8_t*>(data.data()), data.size(), hex);
}

// ---- zip ----------------------------------------------------------------

static int zip_fail(int err, int line, const std::string& out_path)
{
    HL_log << "Zip to file failed with error " << err << ". file = " << compress_source << " line = " << line
           << ". inFile=" << out_path << ".\n";
    return err;
}

// What an extraction may still write, and its record of written files.
struct compress_budget {
    uint64_t left;                          // bytes the files may still hold
    std::vector<std::string>* written;      // see FILE_unpack_opts
};

// Takes `n` bytes from the budget. False (nothing taken) when fewer are left.
static bool compress_take(compress_budget& b, uint64_t n)
{
    if (n > b.left)
        return false;
    b.left -= n;
    return true;
}

// The Unix mode of a zip entry: the high half of its external attributes
// when the system that made it (the high byte of "version made by") is
// Unix (3); 0 for an entry made elsewhere, whose attributes mean other things.
static unsigned zip_unix_mode(const unz_file_info64& info)
{
    return (info.version >> 8) == 3 ? static_cast<unsigned>(info.external_fa >> 16) & 0xFFFF : 0;
}

// Writes the current entry of `unz` to `out_path` through a temporary name:
// nothing replaces the old file unless the entry read whole with a good
// CRC-32 and was written whole within the budget. Returns 0 or a
// FILE_error (logged).
static int zip_to_file(unzFile unz, const std::string& out_path, const unz_file_info64& info,
                       compress_budget& budget)
{
    if (info.uncompressed_size > budget.left)
        return zip_fail(FILE_ERR_ZIP_TOO_BIG, 398, out_path);
    int err = unzOpenCurrentFile(unz);
    if (err != UNZ_OK)
        return zip_fail(err, 396, out_path);
    std::string abs = compress_absolute(out_path);
    PLAT_out_file out;
    err = FILE_is_read_only(abs) ? EACCES : PLAT_out_open(out, abs, compress_file_mode(zip_unix_mode(info)));
    if (err != 0) {
        unzCloseCurrentFile(unz);
        return zip_fail(err, 409, out_path);
    }
    unsigned char* buf = compress_buffer();
    uint64_t total = 0;
    int line = 0;
    for (;;) {
        int n = unzReadCurrentFile(unz, buf, static_cast<unsigned>(compress_chunk));
        if (n < 0 || (n == 0 && total != info.uncompressed_size)) {
            err = FILE_ERR_ZIP_SHORT_READ;
            line = 401;
            break;
        }
        if (n == 0)
            break;
        total += static_cast<unsigned>(n);
        if (!compress_take(budget, static_cast<unsigned>(n))) {
            err = FILE_ERR_ZIP_TOO_BIG;
            line = 415;
            break;
        }
        if ((err = PLAT_out_write(out, buf, static_cast<size_t>(n))) != 0) {
            line = 417;
            break;
        }
    }
    int close_err = unzCloseCurrentFile(unz);
    if (err == 0 && close_err != UNZ_OK) {
        err = close_err;
        line = 403;
    }
    if (err != 0) {
        PLAT_out_abort(out);
        return zip_fail(err, line, out_path);
    }
    err = PLAT_out_commit(out, false);
    return err != 0 ? zip_fail(err, 417, out_path) : 0;
}

// One zip entry: a folder, a skipped entry or a file. Returns its FILE_error.
static int zip_entry(unzFile unz, const std::string& name, const unz_file_info64& info, const std::string& dest,
                     const std::string& out_path, bool renamed, compress_budget& budget)
{
    bool folder = !name.empty() && name.back() == '/';
    bool macosx = name.compare(0, 8, "__MACOSX") == 0;
    if (macosx)
        return 0;  // resource forks of another system: nothing to write
    if (folder) {
        if (!compress_safe_name(name, true))
            return zip_fail(FILE_ERR_ZIP_CORRUPT, 636, dest + name);
        int err = FILE_create_folder(dest + name);
        return FILE_create_failed(err) ? err : 0;
    }
    if ((zip_unix_mode(info) & 0170000) == 0120000)
        return 0;  // a symbolic link made on Unix: never created
    if (!compress_safe_name(name, false) || (renamed && !compress_safe_name(out_path.substr(dest.size()), false)))
        return zip_fail(FILE_ERR_ZIP_CORRUPT, 636, out_path);
    const int err = zip_to_file(unz, out_path, info, budget);
    if (err == 0 && budget.written)
        budget.written->push_back(out_path.substr(dest.size()));
    return err;
}

int FILE_unzip(const std::string& archive, const std::string& dest, std::string* rename, int rename_flag,
               const FILE_unpack_opts& opts)
{
    compress_budget budget{opts.max_bytes, opts.written};
    std::string abs = compress_absolute(archive);
    int result = 0, line = 0;
    unzFile unz = unzOpen64(abs.c_str());
    if (!unz) {
        HL_log << "OK I am about to report that I could not open a zip file for extraction!\n"
               << "That incoming file is " << archive << "\n"
               << "In c-form, it is " << archive.c_str() << "\n"
               << "The size is " << archive.size() << "\n";
        result = FILE_ERR_ZIP_OPEN;
        line = 597;
    }
    bool stored = false;
    int err = unz ? unzGoToFirstFile(unz) : UNZ_OK;
    while (unz && err == UNZ_OK) {
        unz_file_info64 info;
        char name_buf[compress_name_max + 1];
        err = unzGetCurrentFileInfo64(unz, &info, name_buf, sizeof name_buf, nullptr, 0, nullptr, 0);
        if (err != UNZ_OK) {
            HL_log << "unzGetCurrentFileInfo err != UNZ_OK! err=" << err << "\n";
            break;
        }
        std::string name(name_buf, info.size_filename <= compress_name_max ? info.size_filename : 0);
        if (rename && !stored) {
            *rename = name;
            stored = true;
        }
        bool renamed = rename_flag && rename;
        std::string out_path = dest + (renamed ? *rename : name);
        int entry_err = info.size_filename > compress_name_max ? zip_fail(FILE_ERR_ZIP_CORRUPT, 636, dest)
                                                               : zip_entry(unz, name, info, dest, out_path, renamed, budget);
        if (entry_err != 0) {
            HL_log << "UNZIP zip_to_file failed with err=" << entry_err << "\n";
            result = entry_err;
            line = 636;
            break;
        }
        err = unzGoToNextFile(unz);
    }
    if (unz && result == 0 && err != UNZ_END_OF_LIST_OF_FILE && err != UNZ_OK) {
        result = err;
        line = 647;
    }
    if (unz)
        unzClose(unz);
    if (result != 0)
        HL_log << "Zip to file failed with error err = " << result << ". file = " << compress_source
               << " line = " << line << ". zip_file=" << abs << ", out_dir=" << dest << ".\n";
    return result;
}

// ---- 7z -----------------------------------------------------------------

// The data error of the 7z decoder: damaged data or a CRC-32 mismatch.
static const int sz_error_data = 1;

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
            err = sz_error_data;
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
            result = first ? FILE_ERR_ZIP_OPEN : sz_error_data;
            break;
        }
        first = false;
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;  // folders (and links) are not written
        const char* utf8 = archive_entry_pathname_utf8(entry);
        std::string name = utf8 ? utf8 : (archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "");
        std::string out_path = dest + (rename_flag && rename ? *rename : name);
        if (!compress_safe_name(name, false) || !compress_safe_name(out_path.substr(dest.size()), false)) {
            result = FILE_ERR_ZIP_CORRUPT;
            break;
        }
        if (rename)
            *rename = out_path;
        result = un7z_entry(a, entry, out_path, budget);
        if (result == 0 && budget.written)
            budget.written->push_back(out_path.substr(dest.size()));
    }
    archive_read_free(a);
    return result;
}
