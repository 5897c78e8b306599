// Fixtures of the file tests and benchmarks (see files_fixture.h).
#include "tests/support/files_fixture.h"

#include <cstring>
#include <fstream>

#include <archive.h>
#include <archive_entry.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "files/vmap.h"
#include "platform/plat_system.h"
#include "tests/support/mirror.h"

bool files_write(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

// Once a step fails, `ok` stays false and the remaining items are passed over, but the archive is
// still closed.
bool files_make_zip(const std::string& path, const std::vector<files_item>& items)
{
    zipFile zf = zipOpen64(path.c_str(), 0);
    if (!zf)
        return false;
    bool ok = true;
    for (const files_item& it : items) {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof info);
        // The mode sits in the upper half of the attributes: 0100644 is 0x81A4, stored as
        // 0x81A40000.
        info.external_fa = static_cast<uLong>(it.unix_mode) << 16;
        bool folder = !it.name.empty() && it.name.back() == '/';
        // Method 0 stores the entry as it is. Folders are always stored, whatever `deflate` says.
        int method = it.deflate && !folder ? Z_DEFLATED : 0;
        // version made by: the system in the high byte; readers trust the mode only from Unix (3)
        ok = ok && zipOpenNewFileInZip4(zf, it.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                        method ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                        Z_DEFAULT_STRATEGY, nullptr, 0, it.made_by << 8, 0) == ZIP_OK;
        // An empty member skips the write but is still opened and closed, so it gets its entry.
        if (ok && !it.data.empty())
            ok = zipWriteInFileInZip(zf, it.data.data(), static_cast<unsigned>(it.data.size())) == ZIP_OK;
        if (ok)
            ok = zipCloseFileInZip(zf) == ZIP_OK;
    }
    // zipClose stands first so that it runs even after a failure: it writes the central directory
    // and releases the handle. With `ok` first, the short circuit would leak it.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

bool files_make_7z(const std::string& path, const std::vector<files_item>& items)
{
    PLAT_utf8_text_scope utf8_names;   // names are taken from the thread's multibyte text
    struct archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    // The fastest level: a small dictionary, which the format's readers
    // meet as they meet any other.
    archive_write_set_format_option(a, "7zip", "compression-level", "1");
    bool ok = archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    for (const files_item& it : items) {
        // The check sits at the top so that a failed item has already freed its entry.
        if (!ok)
            break;
        struct archive_entry* e = archive_entry_new();
        const bool folder = !it.name.empty() && it.name.back() == '/';
        // The mask keeps only the file type bits of the mode; 0120000 is a symbolic link.
        const bool link = (it.unix_mode & 0170000) == 0120000;
        archive_entry_set_pathname(e, it.name.c_str());
        // The trailing slash wins over the mode: a name ending in "/" becomes a folder even if its
        // mode says link.
        archive_entry_set_filetype(e, folder ? AE_IFDIR : link ? AE_IFLNK : AE_IFREG);
        // Folders get 0755 and ignore the item's mode. For the rest only the permission bits go in
        // here, as the type is set apart.
        archive_entry_set_perm(e, folder ? 0755 : it.unix_mode & 07777);
        if (link)
            archive_entry_set_symlink(e, it.data.c_str());
        // A link's target travels as the entry's symlink text, not as contents, so its size is 0
        // and no data is written for it below.
        archive_entry_set_size(e, folder || link ? 0 : static_cast<la_int64_t>(it.data.size()));
        ok = archive_write_header(a, e) == ARCHIVE_OK;
        // The write returns the number of bytes taken, so a short write counts as a failure just
        // as an error does.
        if (ok && !folder && !link && !it.data.empty())
            ok = archive_write_data(a, it.data.data(), it.data.size()) == static_cast<la_ssize_t>(it.data.size());
        archive_entry_free(e);
    }
    // The close comes before `ok` in the expression so that it always runs, and its own failure
    // also makes the result false.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

// The zip's entries through minizip's reader: names byte for byte (the
// libarchive reader turns "\\" into "/").
static bool files_stored_zip(const std::string& path, std::vector<files_item>& items)
{
    unzFile uf = unzOpen64(path.c_str());
    if (!uf)
        return false;
    // `rc` decides the result: only walking off the end of the list gives success. Each break
    // below leaves it at UNZ_OK, which the return reads as failure.
    int rc = unzGoToFirstFile(uf);
    for (; rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        // A zip name's length is a 16-bit field, so 65535 bytes and the terminating zero always
        // fit.
        char name[65536];
        unz_file_info64 info;
        files_item it;
        if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(uf) != UNZ_OK)
            break;
        it.name = name;
        // This undoes the shift made in files_make_zip: 0x81A40000 gives back 0100644.
        it.unix_mode = static_cast<unsigned>(info.external_fa >> 16) & 0xFFFF;
        // The low byte is the version of the format; the high byte names the system, so 0x0300
        // gives 3.
        it.made_by = static_cast<unsigned>(info.version >> 8);
        char buf[4096];
        int n = 0;
        while ((n = unzReadCurrentFile(uf, buf, sizeof buf)) > 0)
            it.data.append(buf, static_cast<size_t>(n));
        // Closing an entry that was read to its end is where minizip reports a wrong checksum. The
        // close comes first in the test so that it also happens after a read error.
        if (unzCloseCurrentFile(uf) != UNZ_OK || n < 0)
            break;
        items.push_back(it);
    }
    unzClose(uf);
    return rc == UNZ_END_OF_LIST_OF_FILE;
}

// The 7z's entries through libarchive: UTF-8 names where it has them.
static bool files_stored_7z(const std::string& path, std::vector<files_item>& items)
{
    PLAT_utf8_text_scope utf8_names;
    struct archive* a = archive_read_new();
    archive_read_support_format_7zip(a);
    int rc = archive_read_open_filename(a, path.c_str(), 4096);
    struct archive_entry* e = nullptr;
    // A warning (a name the locale cannot spell) ends no listing.
    while (rc == ARCHIVE_OK && ((rc = archive_read_next_header(a, &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN)) {
        // A warning is turned back to OK, or the loop condition would stop before the next header.
        rc = ARCHIVE_OK;
        const char* utf8 = archive_entry_pathname_utf8(e);
        const char* raw = archive_entry_pathname(e);
        files_item it;
        // The UTF-8 name is preferred, then the raw one; with neither the name is empty, since a
        // null must not reach std::string.
        it.name = utf8 ? utf8 : raw ? raw : "";
        // The slash is added where the archive marks a folder only by its type, so that folders
        // compare equal to the items they were made from.
        if (archive_entry_filetype(e) == AE_IFDIR && (it.name.empty() || it.name.back() != '/'))
            it.name += '/';
        it.unix_mode = archive_entry_mode(e);
        char buf[4096];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
            it.data.append(buf, static_cast<size_t>(n));
        // A read error ends the loop here and keeps the result from being AE's end-of-archive
        // code, so the caller discards the list.
        if (n < 0)
            rc = ARCHIVE_FATAL;
        items.push_back(it);
    }
    archive_read_free(a);
    return rc == ARCHIVE_EOF;
}

std::vector<files_item> files_stored_entries(const std::string& path)
{
    std::vector<files_item> items;
    const bool seven = path.size() >= 3 && path.compare(path.size() - 3, 3, ".7z") == 0;
    // Both readers may have filled in some entries before failing; a partial list is dropped so
    // that it cannot pass for a whole archive.
    if (!(seven ? files_stored_7z(path, items) : files_stored_zip(path, items)))
        items.clear();
    return items;
}

bool files_run_in(const std::string& dir, const std::string& script)
{
    // The folder is handed over as $1 and quoted, so spaces or quotes in its name are not parsed
    // by the shell. The second "sh" only fills $0.
    return mirror_run({"sh", "-c", "cd \"$1\" && " + script, "sh", dir}) == 0;
}

std::vector<size_t> files_find_signature(const std::string& bytes, unsigned signature)
{
    std::vector<size_t> at;
    // Adding 4 on the left avoids size() - 4, which would wrap round for fewer than four bytes.
    // Steps of one byte find matches at any alignment.
    for (size_t i = 0; i + 4 <= bytes.size(); i++) {
        // The casts to unsigned char stop bytes from 0x80 up from being sign-extended over the
        // others. The bytes 50 4B 03 04 give 0x04034B50.
        unsigned v = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]) << 16 |
                     static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 3])) << 24;
        if (v == signature)
            at.push_back(i);
    }
    return at;
}

void files_view_bytes(VMAP_file& f, const char* bytes, size_t size)
{
    // With size 0 both ends are null even if `bytes` is not. Nothing is copied, so the bytes must
    // outlive the view.
    f.begin = f.cursor = size ? bytes : nullptr;
    f.end = size ? bytes + size : nullptr;
    f.in_memory = 1;
}
