// File MD5 signatures, and what the zip and 7z readers share: the
// transfer buffer, entry names, the budget and the placing of entries
// (see file_compress.h and file_compress_local.h).
#include "files/file_compress.h"
#include "files/file_compress_local.h"

#include <cerrno>
#include <vector>

#include <md5.h>

#include "core/hl_log.h"
#include "core/hl_memory.h"
#include "files/file_error.h"
#include "files/file_ops.h"
#include "files/file_path.h"
#include "platform/plat_files.h"

// The per-thread transfer buffer (extraction runs on the main thread; the
// MD5 may run on several threads at once).
unsigned char* compress_buffer()
{
    static thread_local std::vector<unsigned char> buf(compress_chunk);
    return buf.data();
}

std::string compress_absolute(const std::string& path)
{
    std::string abs = path;
    FILE_make_absolute(abs);
    return abs;
}

// Permission bits an extracted file is created with (less the umask): read
// and write, and of the entry's own mode only the execute bits, so that a
// program keeps what it needs to start while no archive can ask for a
// set-id or sticky file.
unsigned compress_file_mode(unsigned entry_mode)
{
    return 0666 | (entry_mode & 0111);
}

// True when the entry `name` stays inside the folder it is extracted to
// (FILE_path_stays_inside); a folder entry's name may end in one "/".
bool compress_safe_name(const std::string& name, bool folder)
{
    if (folder && !name.empty() && name.back() == '/')
        return FILE_path_stays_inside(name.substr(0, name.size() - 1));
    return FILE_path_stays_inside(name);
}

// The entry name that the leading "./" components (any number) of `stored`
// leave: they name the folder the entry is extracted to.
std::string compress_entry_name(const std::string& stored)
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

// Makes the way for the entry `name` below `dest` (a folder's without its
// final "/"): each folder on it that this extraction has not met yet, and a
// folder entry's own folder; the archive need not list them. Returns 0, the
// errno value of a folder that cannot be made, or 20012 (logged) when the
// archive's own entries cannot stand side by side: a folder on the way, or
// a folder entry, where it wrote a file, or a file where it has a folder.
int compress_place(compress_budget& b, const std::string& dest, const std::string& name, bool folder)
{
    for (size_t at = name.find('/');; at = name.find('/', at + 1)) {
        const bool own = at == std::string::npos;
        const std::string part = own ? name : name.substr(0, at);
        const bool file = own && !folder;   // a file written twice is no clash: the later one stands
        if ((file ? b.folders : b.files).count(part) == 1) {
            HL_log << "UNPACK: " << HL_outside(dest + part) << " is a file and a folder of one archive\n";
            return FILE_ERR_ZIP_CORRUPT;
        }
        if (file) {
            b.files.insert(part);
            return 0;
        }
        if (b.folders.count(part) == 0) {
            const int err = FILE_create_folder(dest + part);
            if (FILE_create_failed(err))
                return err;
            b.folders.insert(part);
        }
        if (own)
            return 0;
    }
}

// Takes `n` bytes from the budget. False (nothing taken) when fewer are left.
bool compress_take(compress_budget& b, uint64_t n)
{
    if (n > b.left)
        return false;
    b.left -= n;
    return true;
}
