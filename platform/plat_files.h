// POSIX file-system calls behind the file operations, mapped files and the
// archive writers: status without following links, removal, folders,
// listings, read-only mappings, disk space, files written under a temporary
// name and renamed into place, and starting a program without a shell.
// Paths are UTF-8 byte strings as the file system takes them. Failures
// return errno values (0 for success). No state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PLAT_file_info {
    bool is_dir = false;   // a real folder (a link to a folder is not)
    bool is_link = false;  // a symbolic link
    bool is_file = false;  // a regular file
    uint64_t size = 0;     // bytes
    unsigned mode = 0;     // permission bits (07777)
};

// Status of the entry itself (links not followed), or of what it points to.
int PLAT_lstat(const std::string& path, PLAT_file_info& info);
int PLAT_stat(const std::string& path, PLAT_file_info& info);
// True when `path` opens for reading and is not a folder.
bool PLAT_readable_file(const std::string& path);

int PLAT_unlink(const std::string& path);
int PLAT_rmdir(const std::string& path);
int PLAT_mkdir(const std::string& path);
int PLAT_rename(const std::string& from, const std::string& to);
int PLAT_chmod(const std::string& path, unsigned mode);

struct PLAT_dir_entry {
    std::string name;     // bare name; "." and ".." are not listed
    bool is_dir = false;  // a real folder (links are not)
};
// Lists `folder`; a folder that cannot be opened lists nothing (returns its errno).
int PLAT_list_dir(const std::string& folder, std::vector<PLAT_dir_entry>& out);

// Deletes the folder `path` (no trailing "/") and everything below it,
// never following a link: a link or a file in its place gives ENOTDIR and
// nothing is deleted; links inside are removed, not what they point to.
// With `keep_hidden`, dot-names are left alone except the temporaries a
// killed writer left (PLAT_is_out_temp), so a folder holding one cannot be
// removed (ENOTEMPTY). Stops at the first failure and returns its errno;
// what was deleted until then stays deleted.
int PLAT_delete_tree(const std::string& path, bool keep_hidden);

// Total and caller-available bytes of the file system holding `folder`.
int PLAT_disk_space(const std::string& folder, uint64_t& total, uint64_t& avail);

// The page size, the alignment of mapping offsets.
int PLAT_page_size();

// A read-only view of `size` bytes of a file from `offset` (a multiple of
// the page size); size 0 means to the end. Empty files are not mapped.
struct PLAT_mapping {
    void* base = nullptr;  // start of the view
    size_t size = 0;       // bytes mapped
};
// 0 and the view; ENODATA for an empty file or an offset at or past its end.
int PLAT_map(const std::string& path, uint64_t offset, size_t size, PLAT_mapping& out);
void PLAT_unmap(PLAT_mapping& map);

// Sequential reading with the kernel told the file is read once.
struct PLAT_in_file {
    int fd = -1;
};
int PLAT_in_open(PLAT_in_file& in, const std::string& path);
// Reads up to `len` bytes into `buf`; `got` is 0 at the end of the file.
int PLAT_in_read(PLAT_in_file& in, void* buf, size_t len, size_t& got);
// Reads up to `len` bytes at the file position `pos`, leaving the position
// of PLAT_in_read alone; `got` is less than `len` only at the end of the file.
int PLAT_in_read_at(PLAT_in_file& in, uint64_t pos, void* buf, size_t len, size_t& got);
void PLAT_in_close(PLAT_in_file& in);

// A file written under a fresh temporary name beside `final`, then renamed
// over it by PLAT_out_commit; PLAT_out_abort removes the temporary.
struct PLAT_out_file {
    int fd = -1;
    std::string temp;   // the temporary name
    std::string final;  // the name it gets on commit
};
// True when the bare `name` has the form of such a temporary (".<name>.part"
// and eight letters or digits), as a killed writer leaves it behind.
bool PLAT_is_out_temp(const std::string& name);
// Creates the temporary with permission bits `mode` (less the umask).
int PLAT_out_open(PLAT_out_file& out, const std::string& final, unsigned mode = 0666);
// Writes all `len` bytes, or returns the errno value of the failure.
int PLAT_out_write(PLAT_out_file& out, const void* data, size_t len);
// Closes and renames into place; on failure the temporary is removed.
// `atomic` false removes the old file just before the rename: readers may
// find no file for that moment, but file systems that flush data when a
// file is renamed over another (ext4) are spared that wait, which makes
// replacing many files several times faster. A failed write keeps the old
// file either way.
int PLAT_out_commit(PLAT_out_file& out, bool atomic = true);
void PLAT_out_abort(PLAT_out_file& out);

// A file written at its end: emptied (or created) when opened, then every
// write lands at the end the file has at that moment, whoever else wrote or
// emptied it meanwhile, so it never holds a hole.
struct PLAT_append_file {
    int fd = -1;
};
int PLAT_append_open(PLAT_append_file& f, const std::string& path);
// Writes all `len` bytes at the end, or returns the errno value of the failure.
int PLAT_append_write(PLAT_append_file& f, const void* data, size_t len);
void PLAT_append_close(PLAT_append_file& f);

// Whether a file can be written at `path` now: creates (or truncates) it,
// writes one byte and removes it again. Returns 0 or the errno value of the
// step that failed (a read-only or full file system, a folder in its place).
int PLAT_probe_write(const std::string& path);

// True when `path` is a regular file that the user may execute.
bool PLAT_is_executable(const std::string& path);
// Starts argv[0] (looked up in PATH when it holds no "/") with `argv` as a
// free helper of its own process group (PLAT_spawn_free): not waiting for
// it, through no shell, with descriptors 0-2 only. 0 when it was started.
int PLAT_spawn(const std::vector<std::string>& argv);
