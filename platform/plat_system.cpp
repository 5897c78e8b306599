// System facts and folders over POSIX and /proc.
#include "platform/plat_system.h"

#include "platform/plat_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

// Module state.
static struct {
    std::string temp_folder; // private temporary folder, ends in "/"; empty until made
    std::string fake_exe;    // a test's program path
    bool faking = false;     // answer fake_exe instead of the truth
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

bool PLAT_folder_exists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PLAT_make_folders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/')
            continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    return PLAT_folder_exists(path);
}

bool PLAT_private_temp_folder(std::string& out)
{
    if (plat_sys.temp_folder.empty()) {
        std::string base;
        if (!PLAT_getenv("TMPDIR", base))
            base = "/tmp";
        if (base.back() != '/')
            base += '/';
        std::string templ = base + "volnair-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr)
            return false;
        plat_sys.temp_folder = templ + "/";
    }
    out = plat_sys.temp_folder;
    return true;
}

void PLAT_remove_private_temp_folder()
{
    if (plat_sys.temp_folder.empty())
        return;
    std::string path = plat_sys.temp_folder;
    path.pop_back();
    PLAT_delete_tree(path, false);   // best effort: quit goes on either way
    plat_sys.temp_folder.clear();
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
