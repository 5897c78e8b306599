// POSIX file-system calls behind the file operations (see plat_files.h).
#include "platform/plat_files.h"

#include "platform/plat_spawn.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Carries out file operations through direct POSIX calls and turns their failures into errno
// values, with 0 for success. Readers and writers keep their descriptor in a struct owned by the
// caller, which passes it from open through read or write to close. A replacement file goes
// through PLAT_out_open, PLAT_out_write and then either PLAT_out_commit or PLAT_out_abort, so its
// final name is not touched before the commit. Folder deletion builds on the listing and on the
// test for leftover temporaries. The one thing kept between calls is a random generator per
// thread, used for temporary names.
static int plat_err(int rc)
{
    // Must run straight after the failed call, before another one can change errno. A failure that
    // left errno at 0 becomes EIO, so it cannot pass for success.
    return rc == 0 ? 0 : (errno ? errno : EIO);
}

static void plat_fill_info(const struct stat& st, PLAT_file_info& info)
{
    info.is_dir = S_ISDIR(st.st_mode);
    // Can be true only for PLAT_lstat, because stat reports the target of a link.
    info.is_link = S_ISLNK(st.st_mode);
    info.is_file = S_ISREG(st.st_mode);
    info.size = static_cast<uint64_t>(st.st_size);
    // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
    info.mode = st.st_mode & 07777;
}

int PLAT_lstat(const std::string& path, PLAT_file_info& info)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return plat_err(-1);
    plat_fill_info(st, info);
    return 0;
}

int PLAT_stat(const std::string& path, PLAT_file_info& info)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return plat_err(-1);
    plat_fill_info(st, info);
    return 0;
}

bool PLAT_readable_file(const std::string& path)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    // A folder opens for reading without an error, so the type has to be asked for separately.
    bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
    return ok;
}

int PLAT_unlink(const std::string& path) { return plat_err(unlink(path.c_str())); }
int PLAT_rmdir(const std::string& path) { return plat_err(rmdir(path.c_str())); }
// Makes one level only, with 0777 less the umask; a missing parent or an existing name is an
// error.
int PLAT_mkdir(const std::string& path) { return plat_err(mkdir(path.c_str(), 0777)); }
int PLAT_rename(const std::string& from, const std::string& to) { return plat_err(rename(from.c_str(), to.c_str())); }
int PLAT_chmod(const std::string& path, unsigned mode) { return plat_err(chmod(path.c_str(), mode)); }

int PLAT_probe_write(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return plat_err(-1);
    // A real byte is written because creating an empty file can succeed on a full file system.
    const char byte = 0;
    ssize_t n;
    do
        n = write(fd, &byte, 1);
    while (n < 0 && errno == EINTR);
    // The error is saved here, since close and unlink may change errno. A close failure counts
    // only if the write went well, so the first cause is the one returned.
    int err = n == 1 ? 0 : (n < 0 ? errno : EIO);
    if (close(fd) != 0 && err == 0)
        err = errno;
    unlink(path.c_str());
    return err;
}

int PLAT_list_dir(const std::string& folder, std::vector<PLAT_dir_entry>& out)
{
    out.clear();
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return plat_err(-1);
    int dfd = dirfd(dir);
    while (struct dirent* e = readdir(dir)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        PLAT_dir_entry entry;
        entry.name = e->d_name;
        if (e->d_type == DT_DIR) {
            // A link has its own type, so it stays a non-folder even when it points to one.
            entry.is_dir = true;
        } else if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            // Some file systems give no type in the listing, so the entry itself is asked, links
            // not followed. If that fails, it is listed as a non-folder.
            entry.is_dir = fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back(std::move(entry));
    }
    closedir(dir);
    return 0;
}

// Empties the real folder `path`; see PLAT_delete_tree.
static int plat_empty_folder(const std::string& path, bool keep_hidden)
{
    // The whole listing is read and its stream closed before anything is deleted, so the recursion
    // holds no folder open at each depth.
    std::vector<PLAT_dir_entry> entries;
    if (int err = PLAT_list_dir(path, entries))
        return err;
    for (const PLAT_dir_entry& e : entries) {
        // A hidden folder is kept even if its name looks like a temporary; a hidden file goes only
        // if PLAT_is_out_temp accepts its name. What is kept makes the later rmdir of this folder
        // fail with ENOTEMPTY, which also stops the deletion of the folders above.
        if (keep_hidden && e.name[0] == '.' && (e.is_dir || !PLAT_is_out_temp(e.name)))
            continue;
        const std::string child = path + "/" + e.name;
        const int err = e.is_dir ? PLAT_delete_tree(child, keep_hidden) : PLAT_unlink(child);
        if (err != 0)
            return err;
    }
    return 0;
}

int PLAT_delete_tree(const std::string& path, bool keep_hidden)
{
    PLAT_file_info info;
    // Asked again at each level, although the listing gave a type: an entry that has become a link
    // since then is refused with ENOTDIR.
    if (int err = PLAT_lstat(path, info))
        return err;
    if (!info.is_dir)
        return ENOTDIR;
    const int err = plat_empty_folder(path, keep_hidden);
    return err != 0 ? err : PLAT_rmdir(path);
}

int PLAT_disk_space(const std::string& folder, uint64_t& total, uint64_t& avail)
{
    struct statvfs vfs;
    if (statvfs(folder.empty() ? "." : folder.c_str(), &vfs) != 0)
        return plat_err(-1);
    // Block counts are in units of f_frsize. They are widened to 64 bits before multiplying, so
    // large disks do not overflow where the counts are narrower.
    total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    // f_bavail leaves out the blocks reserved for the superuser, so this can be less than all free
    // space.
    avail = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return 0;
}

int PLAT_page_size()
{
    long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<int>(page) : 4096;
}

int PLAT_map(const std::string& path, uint64_t offset, size_t size, PLAT_mapping& out)
{
    out = PLAT_mapping();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return plat_err(-1);
    struct stat st;
    // Saved as a value because the close below may change errno.
    const int stat_err = fstat(fd, &st) != 0 ? plat_err(-1) : 0;
    if (stat_err != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return stat_err != 0 ? stat_err : EISDIR;
    }
    uint64_t file_size = static_cast<uint64_t>(st.st_size);
    if (offset >= file_size) {
        close(fd);
        return ENODATA;
    }
    // Compares with the remainder instead of adding offset and size, which could wrap. In a file
    // of 10000 bytes, offset 4096 with size 8192 is cut to 5904.
    if (size == 0 || size > file_size - offset)
        size = static_cast<size_t>(file_size - offset);
    void* base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset));
    int err = base == MAP_FAILED ? plat_err(-1) : 0;
    // The mapping stays valid without the descriptor, so PLAT_unmap needs only the address and the
    // size.
    close(fd);
    if (err)
        return err;
    out.base = base;
    out.size = size;
    return 0;
}

void PLAT_unmap(PLAT_mapping& map)
{
    if (map.base)
        munmap(map.base, map.size);
    // Cleared so that a second unmap does nothing.
    map = PLAT_mapping();
}

int PLAT_in_open(PLAT_in_file& in, const std::string& path)
{
    in.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0)
        return plat_err(-1);
    struct stat st;
    if (fstat(in.fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        PLAT_in_close(in);
        return EISDIR;
    }
    // Length 0 means to the end of the file. This is a hint only, so its result is not looked at.
    posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return 0;
}

int PLAT_in_read(PLAT_in_file& in, void* buf, size_t len, size_t& got)
{
    got = 0;
    for (;;) {
        // One successful read is enough, even a short one; the caller must go on until `got` is 0.
        // Only an interrupted call is repeated.
        ssize_t n = read(in.fd, buf, len);
        if (n >= 0) {
            got = static_cast<size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return plat_err(-1);
    }
}

int PLAT_in_read_at(PLAT_in_file& in, uint64_t pos, void* buf, size_t len, size_t& got)
{
    got = 0;
    while (got < len) {
        // pread takes its own position, which advances by what has arrived, so short reads are
        // joined up. On an error `got` still tells how many bytes are in the buffer.
        const ssize_t n = pread(in.fd, static_cast<char*>(buf) + got, len - got, static_cast<off_t>(pos + got));
        if (n == 0)
            break;
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (errno != EINTR)
            return plat_err(-1);
    }
    return 0;
}

void PLAT_in_close(PLAT_in_file& in)
{
    if (in.fd >= 0)
        close(in.fd);
    in.fd = -1;
}

// A temporary beside `final`: its folder, "." and its name, ".part" and a
// random suffix, so a listing skips it and nothing else has that name.
static std::string plat_temp_name(const std::string& final, std::mt19937_64& gen)
{
    size_t slash = final.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : final.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? final : final.substr(slash + 1);
    // Leaves room for the additions: 1 + 200 + 5 + 8 makes 214 bytes at most, below the usual
    // limit of 255 for a name.
    if (name.size() > 200)
        name.resize(200);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    uint64_t r = gen();
    // Takes eight base-36 digits from one random number, lowest first. "out/data.bin" becomes
    // "out/.data.bin.part" and these eight characters; keeping the folder keeps the rename within
    // it.
    for (int i = 0; i < 8; i++, r /= 36)
        suffix += digits[r % 36];
    return dir + "." + name + ".part" + suffix;
}

bool PLAT_is_out_temp(const std::string& name)
{
    static const size_t tail = 5 + 8;  // ".part" and the suffix
    // The shortest match has 15 characters: the dot, one character of the name and the tail of 13,
    // as in ".a.part0123abcd". The length test comes first, so the subtractions cannot wrap.
    if (name.size() < 2 + tail || name[0] != '.' || name.compare(name.size() - tail, 5, ".part") != 0)
        return false;
    for (size_t i = name.size() - 8; i < name.size(); i++)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'z')))
            return false;
    return true;
}

int PLAT_out_open(PLAT_out_file& out, const std::string& final, unsigned mode)
{
    out.final = final;
    // Seeded once per thread; O_EXCL below is what makes the name unique.
    static thread_local std::mt19937_64 gen = [] {
        std::random_device rd;
        return std::mt19937_64((static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(getpid()));
    }();
    for (int attempt = 0; attempt < 16; attempt++) {
        out.temp = plat_temp_name(final, gen);
        out.fd = open(out.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (out.fd >= 0)
            return 0;
        // Only a name already taken is worth another try; a missing folder or a lack of permission
        // would fail the same way again.
        if (errno != EEXIST)
            break;
    }
    int err = plat_err(-1);
    // With the name cleared and the descriptor at -1, a later PLAT_out_abort has nothing to close
    // or remove.
    out.temp.clear();
    return err;
}

// Writes all `len` bytes to `fd`, or returns the errno value of the failure.
static int plat_write_all(int fd, const void* data, size_t len)
{
    const char* p = static_cast<const char*>(data);
    while (len > 0) {
        ssize_t n = write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return plat_err(-1);
        }
        // No progress without an error would loop forever, so it is reported as a full disk.
        if (n == 0)
            return ENOSPC;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return 0;
}

int PLAT_out_write(PLAT_out_file& out, const void* data, size_t len)
{
    return plat_write_all(out.fd, data, len);
}

int PLAT_out_commit(PLAT_out_file& out, bool atomic)
{
    if (out.fd < 0)
        return EBADF;
    // Some file systems report a failed write only at close, so its result decides whether the
    // rename may happen.
    int err = plat_err(close(out.fd));
    out.fd = -1;
    // The result is ignored: there may be no old file, and the rename replaces one that is still
    // there.
    if (err == 0 && !atomic)
        unlink(out.final.c_str());
    if (err == 0)
        err = PLAT_rename(out.temp, out.final);
    if (err != 0)
        unlink(out.temp.c_str());
    // Cleared after success and failure alike, so an abort after a commit does not unlink a name
    // this writer no longer owns.
    out.temp.clear();
    return err;
}

void PLAT_out_abort(PLAT_out_file& out)
{
    if (out.fd >= 0)
        close(out.fd);
    if (!out.temp.empty())
        unlink(out.temp.c_str());
    out.fd = -1;
    out.temp.clear();
}

int PLAT_append_open(PLAT_append_file& f, const std::string& path)
{
    // Closes a file still open in `f`, so reopening leaks no descriptor. A fresh struct holds -1
    // and passes through.
    PLAT_append_close(f);
    // O_APPEND: the kernel moves to the end at each write, so a writer
    // whose file another one emptied writes at the new end, not at its
    // old offset (which would leave a hole of NULs).
    f.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    return f.fd >= 0 ? 0 : plat_err(-1);
}

int PLAT_append_write(PLAT_append_file& f, const void* data, size_t len)
{
    return f.fd >= 0 ? plat_write_all(f.fd, data, len) : EBADF;
}

void PLAT_append_close(PLAT_append_file& f)
{
    if (f.fd >= 0)
        close(f.fd);
    f.fd = -1;
}

bool PLAT_is_executable(const std::string& path)
{
    struct stat st;
    // The type is tested too, because folders normally carry the execute bit and would pass
    // access.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

int PLAT_spawn(const std::vector<std::string>& argv)
{
    // The started program lives on after this process ends; give it its
    // own process group so a terminal's signals to us do not reach it.
    return PLAT_spawn_free(argv, true, nullptr);
}
