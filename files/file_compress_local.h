// The archive module's own shared parts (defined in file_compress.cpp, used
// by the zip and 7z readers, file_zip.cpp and file_7z.cpp): the transfer
// buffer, the entry names' rules, an extraction's budget and the placing of
// its entries below the destination. Nothing outside these files includes
// it. Main thread only, but for the buffer, which is per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Bytes read or inflated per step: large enough for full-speed reads, small
// enough that any file size runs in bounded memory.
static const size_t compress_chunk = 512 * 1024;

// The per-thread transfer buffer of compress_chunk bytes (extraction runs
// on the main thread; the MD5 may run on several threads at once).
unsigned char* compress_buffer();

// `path` made absolute (FILE_make_absolute).
std::string compress_absolute(const std::string& path);

// Permission bits an extracted file is created with (less the umask): read
// and write, and of the entry's own mode only the execute bits.
unsigned compress_file_mode(unsigned entry_mode);

// True when the entry `name` stays inside the folder it is extracted to
// (FILE_path_stays_inside); a folder entry's name may end in one "/".
bool compress_safe_name(const std::string& name, bool folder);

// The entry name that the leading "./" components (any number) of `stored`
// leave.
std::string compress_entry_name(const std::string& stored);

// What an extraction may still write, and its record of what it made.
struct compress_budget {
    uint64_t left;                          // bytes the files may still hold
    std::vector<std::string>* written;      // see FILE_unpack_opts
    std::set<std::string> files{};          // names below the destination of the files written
    std::set<std::string> folders{};        // ... and of the folders made or met on their way
};

// Makes the way for the entry `name` below `dest` (a folder's without its
// final "/"): each folder on it not met yet, and a folder entry's own.
// Returns 0, the errno value of a folder that cannot be made, or 20012
// (logged) when the archive's entries cannot stand side by side.
int compress_place(compress_budget& b, const std::string& dest, const std::string& name, bool folder);

// Takes `n` bytes from the budget. False (nothing taken) when fewer are left.
bool compress_take(compress_budget& b, uint64_t n);
