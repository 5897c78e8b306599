// The zip reader: the archive's records, their fields and checks, and the
// entries' bytes (see FILE_unzip in file_compress.h).
#include "files/file_compress.h"
#include "files/file_compress_local.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <minizip/unzip.h>
#include <zlib.h>

#include "core/hl_log.h"
#include "files/file_error.h"
#include "files/file_ops.h"
#include "platform/plat_files.h"

// The longest entry name read from a zip archive; longer names are refused.
static const size_t compress_name_max = 255;

// Source file name of the failure log lines.
static const char* const compress_source = "FILE_compress";

static int zip_fail(int err, int line, const std::string& out_path)
{
    HL_log << "Zip to file failed with error " << err << ". file = " << compress_source << " line = " << line
           << ". inFile=" << HL_outside(out_path) << ".\n";
    return err;
}

// The Unix mode of a zip entry: the high half of its external attributes
// when the system that made it (the high byte of "version made by") is
// Unix (3); 0 for an entry made elsewhere, whose attributes mean other things.
static unsigned zip_unix_mode(const unz_file_info64& info)
{
    return (info.version >> 8) == 3 ? static_cast<unsigned>(info.external_fa >> 16) & 0xFFFF : 0;
}

// The file type bits of a Unix mode, and their value for a symbolic link.
static const unsigned unix_type_mask = 0170000, unix_type_link = 0120000;

// The zip methods this reader unpacks: stored and deflated.
static const unsigned long zip_stored = 0, zip_deflated = Z_DEFLATED;

// The most bytes of a central extra field (its length is a 16-bit field).
static const size_t zip_extra_max = 0xFFFF;

// What the 32-bit size and offset fields hold when the zip64
// extended-information field gives the value.
static const uint64_t zip64_marker = 0xFFFFFFFF;

// The records' signatures: a local header, a central directory record, the
// end record, the zip64 end record and its locator.
static const uint64_t zip_sig_local = 0x04034b50, zip_sig_central = 0x02014b50, zip_sig_end = 0x06054b50,
                      zip_sig_end64 = 0x06064b50, zip_sig_locator64 = 0x07064b50;

// A fixed field of a record: where it starts, in bytes from the record's
// signature, and how many bytes of little-endian number it holds.
struct zip_field {
    size_t at;
    int bytes;
};

// The fields read here of each record, as the zip format lays them out,
// and the size of the record's fixed part (its names, extra fields and
// comment follow it).
namespace zip_local {   // a local file header, before each entry's data
constexpr zip_field signature{0, 4}, flags{6, 2}, method{8, 2}, crc32{14, 4}, compressed_size{18, 4},
    uncompressed_size{22, 4}, name_length{26, 2}, extra_length{28, 2};
constexpr size_t size = 30;
}
namespace zip_central {   // a central directory file header, one an entry
constexpr zip_field signature{0, 4}, compressed_size{20, 4}, uncompressed_size{24, 4}, name_length{28, 2},
    extra_length{30, 2}, comment_length{32, 2}, local_header_offset{42, 4};
constexpr size_t size = 46;
}
namespace zip_end {   // the end of central directory record
constexpr zip_field signature{0, 4}, directory_size{12, 4}, directory_offset{16, 4};
constexpr size_t size = 22;
}
namespace zip64_locator {   // the zip64 end of central directory locator, just before the end record
constexpr zip_field signature{0, 4}, end_offset{8, 8};
constexpr size_t size = 20;
}
namespace zip64_end {   // the zip64 end of central directory record
constexpr zip_field signature{0, 4}, directory_size{40, 8}, directory_offset{48, 8};
constexpr size_t size = 56;
}
namespace zip_extra {   // the header of each field of an extra field, then its data
constexpr zip_field id{0, 2}, data_size{2, 2};
constexpr size_t size = 4;
}

// The header id of the zip64 extended-information field, and the width of
// each value it holds.
static const uint64_t zip64_extra_id = 1;
static const size_t zip64_value_bytes = 8;

// General-purpose flag bits: the entry's data is encrypted; its CRC-32
// and sizes follow its data in a data descriptor.
static const uint64_t zip_flag_encrypted = 1, zip_flag_descriptor = 8;

// The longest comment an end record carries.
static const size_t zip_comment_max = 0xFFFF;

// The archive being read: the zip reader walks its central directory; the
// records it points at and the entries' bytes are read here, `base` bytes
// into the file (the program an archive is appended to comes first).
struct zip_archive {
    unzFile unz;
    PLAT_in_file in;
    uint64_t base = 0;
};

// One entry as the central directory gives it.
struct zip_entry_info {
    unz_file_info64 info;                // sizes made true from the zip64 field
    std::string stored_name;             // the name as the archive spells it
    uint64_t local_at = 0;               // where its local header starts in the file
    uint64_t next_record = 0;            // where a central record after it would start (archive offsets)
};

static uint64_t zip_le(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// The value of the field `f` of the record at `record`.
static uint64_t zip_get(const unsigned char* record, zip_field f)
{
    return zip_le(record + f.at, f.bytes);
}

// Reads `n` bytes at `pos` of the file; false when it holds fewer.
static bool zip_read(zip_archive& z, uint64_t pos, void* buf, size_t n)
{
    size_t got = 0;
    return PLAT_in_read_at(z.in, pos, buf, n, got) == 0 && got == n;
}

// Finds where the archive's own offsets count from, as the zip reader
// does: the end record (the zip64 one when its locator precedes the end
// record) less the central directory's offset and size. False when the
// records are not there.
static bool zip_find_base(zip_archive& z, uint64_t file_size)
{
    std::vector<unsigned char> tail(size_t(std::min<uint64_t>(file_size, zip_end::size + zip_comment_max)));
    const uint64_t tail_at = file_size - tail.size();
    if (tail.size() < zip_end::size || !zip_read(z, tail_at, tail.data(), tail.size()))
        return false;
    size_t end = tail.size() - zip_end::size;
    while (zip_get(&tail[end], zip_end::signature) != zip_sig_end)
        if (end-- == 0)
            return false;
    uint64_t record = tail_at + end, size = zip_get(&tail[end], zip_end::directory_size),
             offset = zip_get(&tail[end], zip_end::directory_offset);
    unsigned char locator[zip64_locator::size], end64[zip64_end::size];
    if (record >= zip64_locator::size && zip_read(z, record - zip64_locator::size, locator, sizeof locator) &&
        zip_get(locator, zip64_locator::signature) == zip_sig_locator64) {
        record = zip_get(locator, zip64_locator::end_offset);
        if (!zip_read(z, record, end64, sizeof end64) || zip_get(end64, zip64_end::signature) != zip_sig_end64)
            return false;
        size = zip_get(end64, zip64_end::directory_size);
        offset = zip_get(end64, zip64_end::directory_offset);
    }
    if (offset > record || size > record - offset)
        return false;
    z.base = record - offset - size;
    return true;
}

// Takes the 64-bit values of the zip64 extended-information field (header
// id 1) of the central extra field `extra` for each of the uncompressed
// size, the compressed size and the local header's `offset` that holds
// 0xFFFFFFFF, in that order: the values come in as the record's 32-bit
// fields hold them. False when a value the fields call for is missing.
static bool zip64_take_values(const unsigned char* extra, size_t len, zip_entry_info& e, ZPOS64_T& offset)
{
    for (size_t at = 0; at + zip_extra::size <= len;) {
        const size_t id = zip_get(extra + at, zip_extra::id), size = zip_get(extra + at, zip_extra::data_size);
        const unsigned char* field = extra + at + zip_extra::size;
        if (size > len - at - zip_extra::size)
            break;
        at += zip_extra::size + size;
        if (id != zip64_extra_id)
            continue;
        size_t used = 0;
        for (ZPOS64_T* value : {&e.info.uncompressed_size, &e.info.compressed_size, &offset}) {
            if (*value != zip64_marker)
                continue;
            if (size - used < zip64_value_bytes)
                return false;
            *value = zip_le(field + used, zip64_value_bytes);
            used += zip64_value_bytes;
        }
        return true;
    }
    return true;
}

// True when a local header's 32-bit size `value` agrees with the central
// directory's `central`: the same, 0xFFFFFFFF (the header's own zip64 field
// holds it), or zero when a data descriptor follows the data.
static bool zip_size_agrees(uint64_t value, uint64_t central, bool descriptor)
{
    return value == central || value == zip64_marker || (descriptor && value == 0);
}

// True when the local header `h` agrees with the entry's central record:
// the same method, and its CRC-32 and sizes as the central ones or, with a
// data descriptor (general-purpose bit 3), zeros.
static bool zip_local_agrees(const unsigned char* h, const unz_file_info64& info)
{
    const bool descriptor = (zip_get(h, zip_local::flags) & zip_flag_descriptor) != 0;
    const uint64_t crc = zip_get(h, zip_local::crc32);
    return zip_get(h, zip_local::method) == info.compression_method && (crc == info.crc || (descriptor && crc == 0)) &&
           zip_size_agrees(zip_get(h, zip_local::compressed_size), info.compressed_size, descriptor) &&
           zip_size_agrees(zip_get(h, zip_local::uncompressed_size), info.uncompressed_size, descriptor);
}

// Checks the local header of the entry against its central record, name
// byte for byte too, and finds where the entry's bytes start. Returns 0 or
// 20012 (a damaged archive), logged.
static int zip_find_data(zip_archive& z, const zip_entry_info& e, const std::string& out_path, uint64_t& data_at)
{
    unsigned char h[zip_local::size];
    std::string name(e.stored_name.size(), '\0');
    const char* fault = nullptr;
    if (!zip_read(z, e.local_at, h, sizeof h) || zip_get(h, zip_local::signature) != zip_sig_local)
        fault = "is missing";
    else if (!zip_local_agrees(h, e.info))
        fault = "disagrees with the central directory";
    else if (zip_get(h, zip_local::name_length) != name.size() ||
             !zip_read(z, e.local_at + zip_local::size, name.data(), name.size()) ||
             name != e.stored_name)
        fault = "names another file";
    if (fault) {
        HL_log << "UNZIP: the local header of " << HL_outside(out_path) << " " << fault << "\n";
        return zip_fail(FILE_ERR_ZIP_CORRUPT, 396, out_path);
    }
    data_at = e.local_at + zip_local::size + name.size() + zip_get(h, zip_local::extra_length);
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
        err = FILE_ERR_ZIP_CORRUPT;
        line = 403;
    }
    return err;
}

// Writes the current entry to `out_path` through a temporary name: nothing
// replaces the old file unless the entry read whole with a good CRC-32 and
// was written whole within the budget. Returns 0 or a FILE_error (logged).
static int zip_to_file(zip_archive& archive, const std::string& dest, const std::string& out_path,
                       const zip_entry_info& e, compress_budget& budget)
{
    if (e.info.uncompressed_size > budget.left)
        return zip_fail(FILE_ERR_ZIP_TOO_BIG, 398, out_path);
    uint64_t data_at = 0;
    int err = zip_find_data(archive, e, out_path, data_at);
    if (err != 0)
        return err;
    if ((err = compress_place(budget, dest, out_path.substr(dest.size()), false)) != 0)
        return zip_fail(err, 409, out_path);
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

// A folder entry `name` (its final "/" dropped): made after its local
// header has been checked.
static int zip_folder(zip_archive& archive, const zip_entry_info& e, const std::string& dest, const std::string& name,
                      compress_budget& budget)
{
    uint64_t data_at = 0;
    int err = zip_find_data(archive, e, dest + name, data_at);
    if (err == 0 && (err = compress_place(budget, dest, name.substr(0, name.size() - 1), true)) != 0)
        return zip_fail(err, 636, dest + name);
    return err;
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
    if (!folder && (zip_unix_mode(e.info) & unix_type_mask) == unix_type_link)
        return 0;  // a symbolic link made on Unix: never created
    const std::string path = folder ? dest + name : out_path;
    if (!compress_safe_name(name, folder) || (renamed && !folder && !compress_safe_name(out_path.substr(dest.size()), false)))
        return zip_fail(FILE_ERR_ZIP_CORRUPT, 636, path);
    if ((e.info.flag & zip_flag_encrypted) != 0) {
        HL_log << "UNZIP: " << HL_outside(path) << " is encrypted\n";
        return zip_fail(FILE_ERR_ZIP_ENCRYPTED, 396, path);
    }
    if (e.info.compression_method != zip_stored && e.info.compression_method != zip_deflated) {
        HL_log << "UNZIP: " << HL_outside(path) << " is packed with method " << e.info.compression_method << "\n";
        return zip_fail(FILE_ERR_ZIP_METHOD, 396, path);
    }
    if (folder)
        return zip_folder(archive, e, dest, name, budget);
    const int err = zip_to_file(archive, dest, out_path, e, budget);
    if (err == 0 && budget.written)
        budget.written->push_back(out_path.substr(dest.size()));
    return err;
}

// Reads the current entry's central record: its information with true
// sizes, its name, and where its local header lies. Returns UNZ_OK, the
// reader's code, or 20012 (a record or zip64 field that is damaged).
static int zip_read_entry(zip_archive& archive, zip_entry_info& e)
{
    static thread_local std::vector<unsigned char> extra(zip_extra_max);
    char name_buf[compress_name_max + 1];
    int err = unzGetCurrentFileInfo64(archive.unz, &e.info, name_buf, sizeof name_buf, extra.data(), extra.size(),
                                      nullptr, 0);
    if (err != UNZ_OK)
        return err;
    e.stored_name.assign(name_buf, e.info.size_filename <= compress_name_max ? e.info.size_filename : 0);
    const uint64_t at = unzGetOffset64(archive.unz);
    unsigned char record[zip_central::size];
    if (!zip_read(archive, archive.base + at, record, sizeof record) ||
        zip_get(record, zip_central::signature) != zip_sig_central ||
        zip_get(record, zip_central::name_length) != e.info.size_filename ||
        zip_get(record, zip_central::extra_length) != e.info.size_file_extra ||
        zip_get(record, zip_central::comment_length) != e.info.size_file_comment)
        return FILE_ERR_ZIP_CORRUPT;
    e.next_record = at + zip_central::size + e.info.size_filename + e.info.size_file_extra + e.info.size_file_comment;
    // Which values stand in the zip64 field follows from the record's own
    // 32-bit fields, whatever the zip reader made of them.
    e.info.compressed_size = zip_get(record, zip_central::compressed_size);
    e.info.uncompressed_size = zip_get(record, zip_central::uncompressed_size);
    ZPOS64_T offset = zip_get(record, zip_central::local_header_offset);
    const size_t extra_len = std::min<size_t>(e.info.size_file_extra, extra.size());
    if (!zip64_take_values(extra.data(), extra_len, e, offset) || offset > UINT64_MAX - archive.base)
        return FILE_ERR_ZIP_CORRUPT;
    e.local_at = archive.base + offset;
    return UNZ_OK;
}

// Opens the archive at `abs` for the zip reader's walk and the reads here.
// False (nothing left open) when either cannot open it.
static bool zip_open(zip_archive& z, const std::string& abs)
{
    PLAT_file_info info;
    z.unz = unzOpen64(abs.c_str());
    if (z.unz && PLAT_in_open(z.in, abs) == 0 && PLAT_stat(abs, info) == 0 && zip_find_base(z, info.size))
        return true;
    if (z.unz)
        unzClose(z.unz);
    z.unz = nullptr;
    PLAT_in_close(z.in);
    return false;
}

// The result of a walk that ended with the reader's `err`, the last entry
// read ending where `next_record` says: the end of the list is success
// unless another central record follows (the end record counts fewer
// entries than the directory holds); the reader's own codes (a record that
// cannot be read, an entry count past the records) are a damaged archive.
static int zip_walk_result(zip_archive& z, int err, uint64_t next_record)
{
    unsigned char sig[4];
    if (err == UNZ_END_OF_LIST_OF_FILE && zip_read(z, z.base + next_record, sig, sizeof sig) &&
        zip_get(sig, zip_central::signature) == zip_sig_central) {
        HL_log << "UNZIP: the central directory holds more entries than its end record counts\n";
        return FILE_ERR_ZIP_CORRUPT;
    }
    if (err == UNZ_END_OF_LIST_OF_FILE || err == UNZ_OK)
        return 0;
    HL_log << "UNZIP: the zip reader's walk failed with " << err << "\n";
    return FILE_ERR_ZIP_CORRUPT;
}

int FILE_unzip(const std::string& archive, const std::string& dest, std::string* rename, int rename_flag,
               const FILE_unpack_opts& opts)
{
    compress_budget budget{opts.max_bytes, opts.written};
    std::string abs = compress_absolute(archive);
    int result = 0, line = 0;
    zip_archive z{};
    if (!zip_open(z, abs)) {
        HL_log << "OK I am about to report that I could not open a zip file for extraction!\n"
               << "That incoming file is " << archive << "\n"
               << "In c-form, it is " << archive.c_str() << "\n"
               << "The size is " << archive.size() << "\n";
        result = FILE_ERR_ZIP_OPEN;
        line = 597;
    }
    bool stored = false;
    uint64_t next_record = 0;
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
        next_record = e.next_record;
        err = unzGoToNextFile(z.unz);
    }
    if (z.unz && result == 0 && (result = zip_walk_result(z, err, next_record)) != 0)
        line = 647;
    if (z.unz)
        unzClose(z.unz);
    PLAT_in_close(z.in);
    if (result != 0)
        HL_log << "Zip to file failed with error err = " << result << ". file = " << compress_source
               << " line = " << line << ". zip_file=" << abs << ", out_dir=" << dest << ".\n";
    return result;
}
