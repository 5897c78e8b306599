// Zip and 7z extraction and file MD5 signatures (see file_compress.h).
#include "files/file_compress.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <md5.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "core/hl_memory.h"
#include "files/file_error.h"
#include "files/file_ops.h"
#include "files/file_path.h"
#include "platform/plat_files.h"
#include "platform/plat_system.h"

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

// The entry name that the leading "./" components (any number) of `stored`
// leave: they name the folder the entry is extracted to.
static std::string compress_entry_name(const std::string& stored)
{
    size_t at = 0;
    while (stored.compare(at, 2, "./") == 0)
        at += 2;
    return stored.substr(at);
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
           << ". inFile=" << HL_escape_controls(out_path) << ".\n";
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

// The zip methods this reader unpacks: stored and deflated.
static const unsigned long zip_stored = 0, zip_deflated = Z_DEFLATED;

// The most bytes of a central extra field (its length is a 16-bit field).
static const size_t zip_extra_max = 0xFFFF;

// What the 32-bit size and offset fields hold when the zip64
// extended-information field gives the value.
static const uint64_t zip64_marker = 0xFFFFFFFF;

// The archive being read: the zip reader walks its directory and finds each
// entry's local header; the bytes are read here.
struct zip_archive {
    unzFile unz;
    PLAT_in_file in;
};

// One entry as the central directory gives it.
struct zip_entry_info {
    unz_file_info64 info;                // sizes made true from the zip64 field
    std::string stored_name;             // the name as the archive spells it
    bool zip64_offset = false;           // the zip64 field gives the local header's offset
};

static uint64_t zip_le(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Takes the 64-bit values of the zip64 extended-information field (header
// id 1) of the central extra field `extra` for each of the uncompressed and
// compressed sizes that holds 0xFFFFFFFF, in that order, and notes whether a
// local header offset follows. The zip reader leaves such sizes at
// 0xFFFFFFFF (minizip 1.1 compares them with a 64-bit -1); a reader that took
// them gives true sizes, and nothing is taken here. False when a value the
// sizes call for is missing.
static bool zip64_take_sizes(const unsigned char* extra, size_t len, zip_entry_info& e)
{
    for (size_t at = 0; at + 4 <= len;) {
        const size_t id = zip_le(extra + at, 2), size = zip_le(extra + at + 2, 2);
        const unsigned char* field = extra + at + 4;
        if (size > len - at - 4)
            break;
        at += 4 + size;
        if (id != 1)
            continue;
        size_t used = 0;
        for (ZPOS64_T* value : {&e.info.uncompressed_size, &e.info.compressed_size}) {
            if (*value != zip64_marker)
                continue;
            if (size - used < 8)
                return false;
            *value = zip_le(field + used, 8);
            used += 8;
        }
        e.zip64_offset = size - used >= 8;
        return true;
    }
    return true;
}

// True when the local header of the current entry, whose data starts
// at `data_at`, names it as the central directory does, byte for byte.
static bool zip_local_name_matches(zip_archive& z, uint64_t data_at, const std::string& name)
{
    const int local_extra = unzGetLocalExtrafield(z.unz, nullptr, 0);
    if (local_extra < 0 || data_at < uint64_t(local_extra) + name.size())
        return false;
    std::string local(name.size(), '\0');
    size_t got = 0;
    return PLAT_in_read_at(z.in, data_at - uint64_t(local_extra) - name.size(), local.data(), local.size(), got) == 0 &&
           got == local.size() && local == name;
}

// Finds where the current entry's bytes start, after its local header, and
// checks that the header names the entry as the central directory does;
// the zip reader only finds the header (opened raw, nothing inflated) and
// the bytes are read here. Returns 0, the reader's code, or 20012 (a
// damaged archive).
static int zip_find_data(zip_archive& z, const zip_entry_info& e, const std::string& out_path, uint64_t& data_at)
{
    const int err = unzOpenCurrentFile2(z.unz, nullptr, nullptr, 1);
    if (err != UNZ_OK) {
        // A local header past 4 GiB: the reader looks for it where the
        // 32-bit field points and finds none.
        if (e.zip64_offset)
            HL_log << "UNZIP: the local header of " << HL_escape_controls(out_path) << " lies past the 4 GiB this reader reaches\n";
        return zip_fail(e.zip64_offset ? FILE_ERR_ZIP_CORRUPT : err, 396, out_path);
    }
    data_at = unzGetCurrentFileZStreamPos64(z.unz);
    const bool named = zip_local_name_matches(z, data_at, e.stored_name);
    unzCloseCurrentFile(z.unz);
    if (!named) {
        HL_log << "UNZIP: the local header of " << HL_escape_controls(out_path) << " names another file\n";
        return zip_fail(FILE_ERR_ZIP_CORRUPT, 396, out_path);
    }
    return 0;
}

// The entry's bytes being unpacked: the compressed bytes still to read and
// the inflater of a deflated entry.
struct zip_unpack {
    uint64_t pos, left;
    bool deflated;
    z_stream z{};
};

// The next unpacked bytes of the entry, at most `room`: `n` bytes at
// `data` (in `in` for a stored entry, in `out` for a deflated one), `ended`
// at the end of its data. Returns 0 or 20002 (the archive ends first, or
// the deflated data is damaged).
static int zip_unpack_step(zip_archive& archive, zip_unpack& u, unsigned char* in, unsigned char* out, size_t room,
                           const unsigned char*& data, size_t& n, bool& ended)
{
    if (u.z.avail_in == 0 && u.left > 0) {
        size_t got = 0;
        const int err = PLAT_in_read_at(archive.in, u.pos, in, size_t(std::min<uint64_t>(u.left, room)), got);
        if (err != 0 || got == 0)
            return FILE_ERR_ZIP_SHORT_READ;
        u.pos += got;
        u.left -= got;
        u.z.next_in = in;
        u.z.avail_in = static_cast<uInt>(got);
    }
    if (!u.deflated) {
        data = in;
        n = u.z.avail_in;
        u.z.avail_in = 0;
        ended = u.left == 0;
        return 0;
    }
    data = out;
    u.z.next_out = out;
    u.z.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&u.z, Z_NO_FLUSH);
    n = room - u.z.avail_out;
    ended = rc == Z_STREAM_END;
    return rc == Z_OK || ended ? 0 : FILE_ERR_ZIP_SHORT_READ;
}

// Unpacks the entry's bytes from `data_at` into `out`, within the
// budget: exactly its uncompressed size, with its CRC-32. Returns 0 or the
// FILE_error, with the log line's number in `line`.
static int zip_copy_entry(zip_archive& archive, const zip_entry_info& e, uint64_t data_at, PLAT_out_file& out,
                          compress_budget& budget, int& line)
{
    const size_t half = compress_chunk / 2;
    unsigned char* in = compress_buffer();
    unsigned char* unpacked = in + half;
    zip_unpack u{data_at, e.info.compressed_size, e.info.compression_method == zip_deflated};
    if (u.deflated && inflateInit2(&u.z, -MAX_WBITS) != Z_OK)
        return ENOMEM;
    uint64_t total = 0;
    uLong crc = crc32(0, nullptr, 0);
    int err = 0;
    for (bool ended = false; err == 0 && !ended;) {
        const unsigned char* data = nullptr;
        size_t n = 0;
        line = 401;
        if ((err = zip_unpack_step(archive, u, in, unpacked, half, data, n, ended)) != 0 || n == 0)
            continue;
        if (n > e.info.uncompressed_size - total) {
            err = FILE_ERR_ZIP_SHORT_READ;
            break;
        }
        total += n;
        crc = crc32(crc, data, static_cast<uInt>(n));
        line = 415;
        if (!compress_take(budget, n)) {
            err = FILE_ERR_ZIP_TOO_BIG;
            break;
        }
        line = 417;
        err = PLAT_out_write(out, data, n);
    }
    if (u.deflated)
        inflateEnd(&u.z);
    if (err == 0 && total != e.info.uncompressed_size) {
        err = FILE_ERR_ZIP_SHORT_READ;
        line = 401;
    }
    if (err == 0 && crc != e.info.crc) {
        err = UNZ_CRCERROR;
        line = 403;
    }
    return err;
}

// Writes the current entry to `out_path` through a temporary name: nothing
// replaces the old file unless the entry read whole with a good CRC-32 and
// was written whole within the budget. Returns 0 or a FILE_error (logged).
static int zip_to_file(zip_archive& archive, const std::string& out_path, const zip_entry_info& e,
                       compress_budget& budget)
{
    if (e.info.uncompressed_size > budget.left)
        return zip_fail(FILE_ERR_ZIP_TOO_BIG, 398, out_path);
    uint64_t data_at = 0;
    int err = zip_find_data(archive, e, out_path, data_at);
    if (err != 0)
        return err;
    std::string abs = compress_absolute(out_path);
    PLAT_out_file out;
    err = FILE_is_read_only(abs) ? EACCES : PLAT_out_open(out, abs, compress_file_mode(zip_unix_mode(e.info)));
    if (err != 0)
        return zip_fail(err, 409, out_path);
    int line = 0;
    err = zip_copy_entry(archive, e, data_at, out, budget, line);
    if (err != 0) {
        PLAT_out_abort(out);
        return zip_fail(err, line, out_path);
    }
    err = PLAT_out_commit(out, false);
    return err != 0 ? zip_fail(err, 417, out_path) : 0;
}

// A folder entry: made after its local header has been checked.
static int zip_folder(zip_archive& archive, const zip_entry_info& e, const std::string& path)
{
    uint64_t data_at = 0;
    int err = zip_find_data(archive, e, path, data_at);
    if (err != 0)
        return err;
    err = FILE_create_folder(path);
    return FILE_create_failed(err) ? err : 0;
}

// One zip entry, `name` without its leading "./": a folder, a skipped entry
// or a file. Returns its FILE_error.
static int zip_entry(zip_archive& archive, const std::string& name, const zip_entry_info& e, const std::string& dest,
                     const std::string& out_path, bool renamed, compress_budget& budget)
{
    const bool folder = !name.empty() && name.back() == '/';
    if (name.compare(0, 8, "__MACOSX") == 0)
        return 0;  // resource forks of another system: nothing to write
    if (name.empty() && !e.stored_name.empty())
        return 0;  // "./": the destination itself
    if (!folder && (zip_unix_mode(e.info) & 0170000) == 0120000)
        return 0;  // a symbolic link made on Unix: never created
    const std::string path = folder ? dest + name : out_path;
    if (!compress_safe_name(name, folder) || (renamed && !folder && !compress_safe_name(out_path.substr(dest.size()), false)))
        return zip_fail(FILE_ERR_ZIP_CORRUPT, 636, path);
    if (e.info.compression_method != zip_stored && e.info.compression_method != zip_deflated) {
        HL_log << "UNZIP: " << HL_escape_controls(path) << " is packed with method " << e.info.compression_method << "\n";
        return zip_fail(FILE_ERR_ZIP_METHOD, 396, path);
    }
    if (folder)
        return zip_folder(archive, e, path);
    const int err = zip_to_file(archive, out_path, e, budget);
    if (err == 0 && budget.written)
        budget.written->push_back(out_path.substr(dest.size()));
    return err;
}

// Reads the current entry's central record: its information with true
// sizes and its name. Returns UNZ_OK, the reader's code, or 20012 (a
// damaged zip64 field).
static int zip_read_entry(zip_archive& archive, zip_entry_info& e)
{
    static thread_local std::vector<unsigned char> extra(zip_extra_max);
    char name_buf[compress_name_max + 1];
    int err = unzGetCurrentFileInfo64(archive.unz, &e.info, name_buf, sizeof name_buf, extra.data(), extra.size(),
                                      nullptr, 0);
    if (err != UNZ_OK)
        return err;
    e.stored_name.assign(name_buf, e.info.size_filename <= compress_name_max ? e.info.size_filename : 0);
    e.zip64_offset = false;
    const size_t extra_len = std::min<size_t>(e.info.size_file_extra, extra.size());
    return zip64_take_sizes(extra.data(), extra_len, e) ? UNZ_OK : FILE_ERR_ZIP_CORRUPT;
}

int FILE_unzip(const std::string& archive, const std::string& dest, std::string* rename, int rename_flag,
               const FILE_unpack_opts& opts)
{
    compress_budget budget{opts.max_bytes, opts.written};
    std::string abs = compress_absolute(archive);
    int result = 0, line = 0;
    zip_archive z{unzOpen64(abs.c_str()), {}};
    if (z.unz && PLAT_in_open(z.in, abs) != 0) {
        unzClose(z.unz);
        z.unz = nullptr;
    }
    if (!z.unz) {
        HL_log << "OK I am about to report that I could not open a zip file for extraction!\n"
               << "That incoming file is " << archive << "\n"
               << "In c-form, it is " << archive.c_str() << "\n"
               << "The size is " << archive.size() << "\n";
        result = FILE_ERR_ZIP_OPEN;
        line = 597;
    }
    bool stored = false;
    int err = z.unz ? unzGoToFirstFile(z.unz) : UNZ_OK;
    while (z.unz && err == UNZ_OK) {
        zip_entry_info e;
        err = zip_read_entry(z, e);
        if (err != UNZ_OK && err != FILE_ERR_ZIP_CORRUPT) {
            HL_log << "unzGetCurrentFileInfo err != UNZ_OK! err=" << err << "\n";
            break;
        }
        const std::string name = compress_entry_name(e.stored_name);
        if (rename && !stored) {
            *rename = name;
            stored = true;
        }
        bool renamed = rename_flag && rename;
        std::string out_path = dest + (renamed ? *rename : name);
        int entry_err = e.info.size_filename > compress_name_max || err != UNZ_OK
                            ? zip_fail(FILE_ERR_ZIP_CORRUPT, 636, dest)
                            : zip_entry(z, name, e, dest, out_path, renamed, budget);
        if (entry_err != 0) {
            HL_log << "UNZIP zip_to_file failed with err=" << entry_err << "\n";
            result = entry_err;
            line = 636;
            break;
        }
        err = unzGoToNextFile(z.unz);
    }
    if (z.unz && result == 0 && err != UNZ_END_OF_LIST_OF_FILE && err != UNZ_OK) {
        result = err;
        line = 647;
    }
    if (z.unz)
        unzClose(z.unz);
    PLAT_in_close(z.in);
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
            result = first ? FILE_ERR_ZIP_OPEN : sz_error_data;
            break;
        }
        first = false;
        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFDIR || type == AE_IFLNK)
            continue;  // folders are not made, links never created; any other item is a file
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* native = archive_entry_pathname(entry);
        const std::string name = compress_entry_name(utf8 ? utf8 : native ? native : "");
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
