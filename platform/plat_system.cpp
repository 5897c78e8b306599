// System facts and folders over POSIX and /proc.
#include "platform/plat_system.h"

#include "platform/plat_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale.h>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

// A private temporary folder is named this prefix and mkdtemp's six letters
// or digits.
static const char plat_temp_prefix[] = "volnair-";
static const size_t plat_temp_prefix_len = sizeof plat_temp_prefix - 1;
// Inside it, the file its run keeps locked for as long as it lives (the
// system drops the lock however the process ends). It is made under the
// second name and renamed once locked, so a sweep never finds it unlocked
// while its run lives.
static const char plat_temp_lock[] = ".lock";
static const char plat_temp_lock_new[] = ".lock-new";
// A folder without a lock file (from an older program, a run that could not
// make one, or one being made this moment) is taken for left behind only
// once it has not changed for this long, in seconds.
static const long plat_temp_unlocked_age_s = 24L * 60 * 60;

// Module state.
static struct {
    std::string temp_folder; // private temporary folder, ends in "/"; empty until made
    int temp_lock = -1;      // its lock file, held until it is removed; -1 when none
    std::vector<std::string> swept; // folders of ended runs removed, not yet handed over
    std::string fake_exe;    // a test's program path
    bool faking = false;     // answer fake_exe instead of the truth
    std::string fake_home;   // a test's password-database home ("": no entry)
    bool faking_home = false; // answer fake_home instead of the database
} plat_sys;

void PLAT_fake_executable_path(const char* path)
{
    plat_sys.faking = path != nullptr;
    plat_sys.fake_exe = path != nullptr ? path : "";
}

bool PLAT_executable_path(std::string& out)
{
    if (plat_sys.faking) {
        out = plat_sys.fake_exe;
        return true;
    }
    std::string buf(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size())
        return false;
    buf.resize(static_cast<size_t>(n));
    out = buf;
    return true;
}

bool PLAT_getenv(const char* name, std::string& out)
{
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0')
        return false;
    out = v;
    return true;
}

// The home folder that the password database gives this user; false when
// it has no entry or its entry names no absolute path.
static bool plat_password_home(std::string& out)
{
    if (plat_sys.faking_home) {
        out = plat_sys.fake_home;
        return !out.empty();
    }
    std::vector<char> buf(16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
        pw.pw_dir == nullptr || pw.pw_dir[0] != '/')
        return false;
    out = pw.pw_dir;
    return true;
}

bool PLAT_home_folder(std::string& out)
{
    std::string home;
    if (PLAT_getenv("HOME", home) && home[0] == '/') {
        out = home;
        return true;
    }
    if (!plat_password_home(home) || !PLAT_folder_exists(home))
        return false;
    out = home;
    return true;
}

void PLAT_fake_password_home(const char* home)
{
    plat_sys.faking_home = home != nullptr;
    plat_sys.fake_home = home != nullptr ? home : "";
}

bool PLAT_folder_exists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int PLAT_make_folders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return ENOENT;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/')
            continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return errno;
    }
    return PLAT_folder_exists(path) ? 0 : ENOTDIR;
}

// True when `name` has the form of a private temporary folder's name.
static bool plat_is_temp_name(const char* name)
{
    if (std::strncmp(name, plat_temp_prefix, plat_temp_prefix_len) != 0 ||
        std::strlen(name) != plat_temp_prefix_len + 6)
        return false;
    for (const char* p = name + plat_temp_prefix_len; *p != '\0'; ++p) {
        const bool alnum = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

// Makes and locks the lock file of the new folder `folder` (no final "/").
// Its descriptor, or -1 when it cannot be made (the folder serves unlocked).
static int plat_lock_new_folder(const std::string& folder)
{
    const std::string made = folder + "/" + plat_temp_lock_new;
    const int fd = open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || rename(made.c_str(), (folder + "/" + plat_temp_lock).c_str()) != 0) {
        unlink(made.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the run of the folder open as `fd` (status `st`) has ended: its
// lock file locks without waiting, or it has none and is old. `lock` gets
// the locked file (-1 if none), to hold until the folder is gone so that
// two sweeps never remove one folder together. A lock file that cannot be
// opened (a link, say) keeps the folder.
static bool plat_run_has_ended(int fd, const struct stat& st, int& lock)
{
    lock = openat(fd, plat_temp_lock, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lock < 0)
        return errno == ENOENT && time(nullptr) - st.st_mtime > plat_temp_unlocked_age_s;
    return flock(lock, LOCK_EX | LOCK_NB) == 0;
}

// Removes the entry `name` of the folder open as `dfd`, at `path`, when it
// is a real folder of this user whose run has ended; notes it in `swept`.
static void plat_sweep_one(int dfd, const char* name, const std::string& path)
{
    const int fd = openat(dfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    int lock = -1;
    const bool ended = fstat(fd, &st) == 0 && st.st_uid == geteuid() && plat_run_has_ended(fd, st, lock);
    close(fd);
    if (ended && PLAT_delete_tree(path, false) == 0)
        plat_sys.swept.push_back(path + "/");
    if (lock >= 0)
        close(lock);
}

// Removes the private folders of ended runs in `parent` (ending in "/")
// beside this run's `own` (no final "/"), leaving the folder that holds
// the running program (a copy started from the disc runs from one).
static void plat_sweep_temp_folders(const std::string& parent, const std::string& own)
{
    DIR* dir = opendir(parent.c_str());
    if (dir == nullptr)
        return;
    std::string program;
    PLAT_executable_path(program);
    while (const struct dirent* e = readdir(dir)) {
        const std::string path = parent + e->d_name;
        if (plat_is_temp_name(e->d_name) && path != own && program.rfind(path + "/", 0) != 0)
            plat_sweep_one(dirfd(dir), e->d_name, path);
    }
    closedir(dir);
}

std::string PLAT_temp_parent()
{
    std::string base;
    if (!PLAT_getenv("TMPDIR", base) || base[0] != '/')
        base = "/tmp";   // a relative one would put the folder below the current one
    if (base.back() != '/')
        base += '/';
    return base;
}

int PLAT_private_temp_folder(std::string& out)
{
    if (plat_sys.temp_folder.empty()) {
        const std::string base = PLAT_temp_parent();
        std::string templ = base + plat_temp_prefix + "XXXXXX";
        if (mkdtemp(templ.data()) == nullptr)
            return errno;
        plat_sys.temp_lock = plat_lock_new_folder(templ);
        plat_sys.temp_folder = templ + "/";
        plat_sweep_temp_folders(base, templ);
    }
    out = plat_sys.temp_folder;
    return 0;
}

void PLAT_take_swept_temp_folders(std::vector<std::string>& out)
{
    out.swap(plat_sys.swept);
    plat_sys.swept.clear();
}

void PLAT_remove_private_temp_folder()
{
    if (plat_sys.temp_folder.empty())
        return;
    std::string path = plat_sys.temp_folder;
    path.pop_back();
    PLAT_delete_tree(path, false);   // best effort: quit goes on either way
    plat_sys.temp_folder.clear();
    if (plat_sys.temp_lock >= 0)
        close(plat_sys.temp_lock);
    plat_sys.temp_lock = -1;
}

int PLAT_map_granularity()
{
    const long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<int>(n) : 4096;
}

uint64_t PLAT_monotonic_microseconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

bool PLAT_errno_text(int code, std::string& out)
{
    if (code <= 0)
        return false;
    const char* text = strerrordesc_np(code);
    if (text == nullptr)
        return false;
    out = text;
    return true;
}

PLAT_utf8_text_scope::PLAT_utf8_text_scope()
{
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (utf8 == locale_t(0))
        return;
    mine = utf8;
    old = uselocale(utf8);
}

PLAT_utf8_text_scope::~PLAT_utf8_text_scope()
{
    if (mine == nullptr)
        return;
    uselocale(static_cast<locale_t>(old));
    freelocale(static_cast<locale_t>(mine));
}

// The text after the first ':' of a "key : value" line, trimmed.
static std::string plat_cpuinfo_value(const std::string& line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return std::string();
    size_t b = colon + 1;
    while (b < line.size() && (line[b] == ' ' || line[b] == '\t'))
        ++b;
    size_t e = line.size();
    while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t' || line[e - 1] == '\r'))
        --e;
    return line.substr(b, e - b);
}

static bool plat_starts_with(const std::string& s, const char* key)
{
    return s.compare(0, std::strlen(key), key) == 0;
}

void PLAT_parse_cpuinfo(const std::string& text, std::vector<PLAT_system_facts::cpu>& out)
{
    out.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (plat_starts_with(line, "processor") && line.find(':') != std::string::npos) {
            out.emplace_back();
        } else if (!out.empty() && plat_starts_with(line, "model name")) {
            out.back().name = plat_cpuinfo_value(line);
        } else if (!out.empty() && plat_starts_with(line, "cpu MHz")) {
            const std::string v = plat_cpuinfo_value(line);
            char* end = nullptr;
            const double mhz = std::strtod(v.c_str(), &end);
            if (end != v.c_str() && mhz >= 0 && mhz < 1e9)
                out.back().mhz = static_cast<int>(mhz);
        }
    }
}

void PLAT_read_system_facts(PLAT_system_facts& out)
{
    out = PLAT_system_facts();
    struct utsname u;
    if (uname(&u) == 0) {
        out.kernel_name = u.sysname;
        out.kernel_release = u.release;
        out.kernel_version = u.version;
        out.machine = u.machine;
    }
    struct sysinfo si;
    if (sysinfo(&si) == 0)
        out.total_memory = static_cast<uint64_t>(si.totalram) * si.mem_unit;
    std::ifstream f("/proc/cpuinfo");
    std::stringstream ss;
    ss << f.rdbuf();
    PLAT_parse_cpuinfo(ss.str(), out.cpus);
    if (out.cpus.empty()) {
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        out.cpus.resize(n > 0 ? static_cast<size_t>(n) : 1);
    }
}
