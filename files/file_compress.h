// Zip and 7z extraction into a folder, and the MD5 signature of a file.
// Entry names that would land outside the destination (absolute, "..", ".",
// empty components, drive prefixes, control bytes) are refused; each file is
// written to a temporary name and renamed, so a failed entry leaves no half
// file; sizes declared by an archive are never trusted for allocation. A
// file whose entry was made on Unix keeps its execute bits (0111, less the
// umask); every other mode bit an archive stores is ignored. Data
// streams through bounded buffers, so any file size works in bounded memory.
// FILE_md5_hex is safe on several threads at once; extraction is main-thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bounds and record of one extraction; the defaults bound nothing.
struct FILE_unpack_opts {
    // Most bytes the extracted files may hold together: an entry that
    // declares more than is left, or writes past it, fails with 20013
    // before the excess is written (and leaves no part of its file).
    uint64_t max_bytes = UINT64_MAX;
    // When set, receives the name (below the destination) of every file
    // written, in archive order, a name written twice twice.
    std::vector<std::string>* written = nullptr;
};

// The MD5 of the whole file as 32 lower-case hexadecimal digits in `out`.
// Returns 0, or the errno value of the failed open or read (`out` untouched).
int FILE_md5_hex(const std::string& path, std::string& out);

// The same text for the bytes of `data` held in memory.
std::string FILE_md5_of_bytes(const std::string& data);

// Extracts every entry of the zip archive to `dest` (ending in "/") followed
// by the entry's name less its leading "./" components (any number);
// folder entries become folders, and so does each folder on a file's way
// that the archive does not list; "__MACOSX" entries and symbolic links made
// on Unix are skipped (an entry made elsewhere is a file, whatever its
// attributes). Sizes and local header offsets that the central directory
// gives as 0xFFFFFFFF are taken from its zip64 field, and the central
// directory's values rule: a local header agrees when it holds the same
// method, CRC-32 and sizes (0xFFFFFFFF for its own zip64 field, or zeros
// with a data descriptor) and the same name. Only stored and deflated
// entries are read, each checked against its size and CRC-32; an encrypted
// one is refused before it is read. `rename`
// (optional) receives the first entry's name; with `rename_flag` set every
// file goes to dest + *rename instead. Returns 0, 20001 (cannot open), 20002
// (short read or a size that disagrees), 20012 (a damaged archive: an entry
// name that would leave `dest`, a local header that disagrees, a CRC-32
// mismatch, an end record whose entry count is not the directory's, entries
// that cannot stand side by side, as a file and a folder of one name or a
// file under a file, or any failure of the zip reader's walk), 20013 (past
// opts.max_bytes), 20018 (a compression method other than stored or
// deflated), 20019 (encrypted) or the errno value of a failed open, write
// or folder (ENOSPC for a full disk). The first failure ends the walk;
// files written before it stay.
int FILE_unzip(const std::string& archive, const std::string& dest, std::string* rename = nullptr,
               int rename_flag = 0, const FILE_unpack_opts& opts = {});

// Extracts every item of the 7z archive that is neither a folder nor a
// symbolic link as a file, whatever other type it has, to `dest` followed
// by its UTF-8 name less its leading "./" components; folders are made, a
// folder item's and those on a file's way, as the zip reader makes them.
// `rename` (optional) receives each written file's full path. Returns 0,
// the errno value of the archive's open or of a file's open or write or of
// a folder, 20001 (not a readable archive), 20012 (unsafe name, entries
// that cannot stand side by side, or damaged data or a CRC-32 mismatch) or
// 20013 (past opts.max_bytes).
int FILE_un7z(const std::string& archive, const std::string& dest, std::string* rename = nullptr,
              int rename_flag = 0, const FILE_unpack_opts& opts = {});
