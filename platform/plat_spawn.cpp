// Helper programs forked and executed here, so that the child can be made
// clean (its descriptors, its signals, its death with ours) before it runs.
#include "platform/plat_spawn.h"

#include "platform/plat_files.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// What one PLAT_child_poll reads at most while the child runs: 16 reads of 4 KiB.
enum { plat_read_size = 4096, plat_reads_a_poll = 16 };

// The bound helpers running, as what the crash handler kills: a process id,
// or minus the id of a process group of the helper's own; 0 in a free slot.
// A slot is freed before its helper is reaped, so its id is never another's.
static struct {
    std::atomic<int> bound[8];
} plat_spawn_state;

// How a helper is started.
struct plat_spawn_how {
    int in_fd = -1;          // its standard input, -1 for ours
    int out_fd = -1;         // its standard output, -1 for ours
    bool own_group = false;  // a process group of its own
    bool bound = false;      // it ends with this process
};

std::string PLAT_find_on_path(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string full = end > start ? dirs.substr(start, end - start) : std::string(".");
        full += '/';
        full += name;
        if (PLAT_is_executable(full))
            return full;
        start = end + 1;
    }
    return "";
}

static void plat_register(int target)
{
    for (std::atomic<int>& slot : plat_spawn_state.bound) {
        int none = 0;
        if (slot.compare_exchange_strong(none, target))
            return;
    }
}

static void plat_unregister(int pid)
{
    for (std::atomic<int>& slot : plat_spawn_state.bound) {
        int target = slot.load();
        if (target == pid || target == -pid)
            slot.compare_exchange_strong(target, 0);
    }
}

// `fd` moved above 0-2, so that the child's own 0-2 never overwrite it
// (this process may have been started with some of them closed). The
// descriptor given is closed; -1 on failure.
static int plat_above_std(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return high;
}

static int plat_pipe(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    fds[0] = plat_above_std(fds[0]);
    fds[1] = plat_above_std(fds[1]);
    if (fds[0] >= 0 && fds[1] >= 0)
        return 0;
    const int err = errno;
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0)
            close(fds[i]);
    return err;
}

// The rest runs in the forked child before it runs the program, and so
// calls only what is async-signal-safe.

[[noreturn]] static void plat_child_fail(int report_fd)
{
    const int err = errno;
    while (write(report_fd, &err, sizeof err) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// Closes every descriptor from 3 up but `keep` (itself closed when the
// program runs): one call to the kernel, else one close a descriptor.
static void plat_close_from_3_but(int keep)
{
    const unsigned k = static_cast<unsigned>(keep);
    if ((k == 3 || close_range(3, k - 1, 0) == 0) && close_range(k + 1, ~0U, 0) == 0)
        return;
    rlimit limit{};
    rlim_t end = 65536;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        end = limit.rlim_cur;
    for (rlim_t fd = 3; fd < end; ++fd)
        if (fd != k)
            close(static_cast<int>(fd));
}

// Our handlers are not the program's: caught signals go back to their
// default before the mask of the thread that started it is restored.
static void plat_child_signals(const sigset_t& mask)
{
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction sa {};
        if (sigaction(s, nullptr, &sa) != 0 || sa.sa_handler == SIG_DFL || sa.sa_handler == SIG_IGN)
            continue;
        sa = {};
        sa.sa_handler = SIG_DFL;
        sigaction(s, &sa, nullptr);
    }
    sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// A death signal is sent when the thread that forked ends; a parent gone
// before it was set (the child then has another parent) sends none, so the
// child ends at once instead.
[[noreturn]] static void plat_child_exec(const char* path, char* const argv[], const plat_spawn_how& how,
                                         pid_t parent, int report_fd, const sigset_t& mask)
{
    if (how.own_group && setpgid(0, 0) != 0)
        plat_child_fail(report_fd);
    if (how.bound && prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        plat_child_fail(report_fd);
    if (how.bound && getppid() != parent)
        _exit(127);
    if ((how.in_fd >= 0 && dup2(how.in_fd, 0) < 0) || (how.out_fd >= 0 && dup2(how.out_fd, 1) < 0))
        plat_child_fail(report_fd);
    plat_close_from_3_but(report_fd);
    plat_child_signals(mask);
    execve(path, argv, environ);
    plat_child_fail(report_fd);
}

// What the child reported before it ran its program: 0 when it ran (the
// report's pipe closed on its own as the program started), else an errno value.
static int plat_read_report(int fd)
{
    int err = 0;
    ssize_t n;
    while ((n = read(fd, &err, sizeof err)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

// Waits for `pid` (or only looks, with WNOHANG in `options`): waitpid's
// answer, `status` the exit status or -1 for a signal.
static pid_t plat_reap(pid_t pid, int options, int& status)
{
    int ws = 0;
    pid_t r;
    while ((r = waitpid(pid, &ws, options)) < 0 && errno == EINTR) {
    }
    status = r > 0 && WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    return r;
}

// Starts `argv` as `how` says. Returns 0 with `pid` set, or an errno value
// (then nothing runs). Every signal is blocked around the fork, so that no
// handler of ours runs in the child.
static int plat_spawn(const std::vector<std::string>& argv, const plat_spawn_how& how, pid_t& pid)
{
    if (argv.empty() || argv[0].empty())
        return EINVAL;
    const std::string path = argv[0].find('/') == std::string::npos ? PLAT_find_on_path(argv[0]) : argv[0];
    if (path.empty())
        return ENOENT;
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (std::string& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    int report[2];
    if (const int err = plat_pipe(report))
        return err;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0)
        plat_child_exec(path.c_str(), raw.data(), how, parent, report[1], before);
    const int fork_err = pid < 0 ? errno : 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(report[1]);
    const int err = fork_err ? fork_err : plat_read_report(report[0]);
    close(report[0]);
    if (err != 0 && pid > 0) {
        int status = -1;
        plat_reap(pid, 0, status);
    }
    if (err == 0 && how.bound)
        plat_register(how.own_group ? -pid : pid);
    return err;
}

int PLAT_spawn_free(const std::vector<std::string>& argv, bool own_group, int* pid)
{
    plat_spawn_how how;
    how.own_group = own_group;
    pid_t started = -1;
    const int err = plat_spawn(argv, how, started);
    if (err == 0 && pid)
        *pid = started;
    return err;
}

// Spawns `argv` bound, with standard input /dev/null and standard output a
// pipe whose read end goes to `fd`. Returns 0 or an errno value (then
// nothing runs and no fd is open).
static int plat_spawn_piped(const std::vector<std::string>& argv, bool own_group, pid_t& pid, int& fd)
{
    int fds[2];
    if (const int err = plat_pipe(fds))
        return err;
    plat_spawn_how how;
    how.in_fd = plat_above_std(open("/dev/null", O_RDONLY | O_CLOEXEC));
    how.out_fd = fds[1];
    how.own_group = own_group;
    how.bound = true;
    const int err = how.in_fd < 0 ? errno : plat_spawn(argv, how, pid);
    if (how.in_fd >= 0)
        close(how.in_fd);
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        return err;
    }
    fd = fds[0];
    return 0;
}

// Reaps a bound helper, once it is no longer a kill target.
static void plat_reap_bound(pid_t pid, int& status)
{
    plat_unregister(pid);
    plat_reap(pid, 0, status);
}

int PLAT_run_and_read(const std::vector<std::string>& argv, std::string& out, int& status)
{
    out.clear();
    status = -1;
    pid_t pid = 0;
    int fd = -1;
    if (const int err = plat_spawn_piped(argv, false, pid, fd))
        return err;
    char buf[plat_read_size];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            out.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fd);
    plat_reap_bound(pid, status);
    return 0;
}

PLAT_child::PLAT_child(PLAT_child&& other) noexcept
    : pid(other.pid), out_fd(other.out_fd), out(std::move(other.out)), status(other.status)
{
    other.pid = other.out_fd = other.status = -1;
    other.out.clear();
}

PLAT_child& PLAT_child::operator=(PLAT_child&& other) noexcept
{
    if (this != &other) {
        PLAT_child_kill(*this);
        pid = other.pid;
        out_fd = other.out_fd;
        out = std::move(other.out);
        status = other.status;
        other.pid = other.out_fd = other.status = -1;
        other.out.clear();
    }
    return *this;
}

PLAT_child::~PLAT_child()
{
    PLAT_child_kill(*this);
}

int PLAT_child_start(const std::vector<std::string>& argv, PLAT_child& child)
{
    child = PLAT_child{};
    pid_t pid = 0;
    int fd = -1;
    if (const int err = plat_spawn_piped(argv, true, pid, fd))
        return err;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    child.pid = pid;
    child.out_fd = fd;
    return 0;
}

static void plat_child_close_pipe(PLAT_child& child)
{
    if (child.out_fd >= 0)
        close(child.out_fd);
    child.out_fd = -1;
}

// Appends at most `most` bytes of what the pipe holds now; closes it at its
// end or on an error.
static void plat_child_read(PLAT_child& child, size_t most)
{
    char buf[plat_read_size];
    while (most > 0 && child.out_fd >= 0) {
        const ssize_t n = read(child.out_fd, buf, most < sizeof buf ? most : sizeof buf);
        if (n > 0) {
            child.out.append(buf, static_cast<size_t>(n));
            most -= static_cast<size_t>(n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            plat_child_close_pipe(child);
        } else if (errno == EAGAIN) {
            return;
        }
    }
}

// True once the child has ended; it is left to be reaped.
static bool plat_child_ended(const PLAT_child& child)
{
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        if (errno != EINTR)
            return true;
    return info.si_pid != 0;
}

bool PLAT_child_poll(PLAT_child& child)
{
    if (child.pid < 0)
        return true;
    plat_child_read(child, plat_read_size * plat_reads_a_poll);
    if (!plat_child_ended(child))
        return false;
    // All it wrote is in the pipe now: that much is read, however much it is.
    int held = 0;
    if (child.out_fd >= 0 && ioctl(child.out_fd, FIONREAD, &held) == 0 && held > 0)
        plat_child_read(child, static_cast<size_t>(held));
    plat_child_close_pipe(child);
    plat_reap_bound(child.pid, child.status);
    child.pid = -1;
    return true;
}

void PLAT_child_kill(PLAT_child& child)
{
    if (child.pid < 0)
        return;
    kill(-child.pid, SIGKILL);   // the helpers it started with it
    kill(child.pid, SIGKILL);    // and itself, should it have left its group
    int status = -1;
    plat_reap_bound(child.pid, status);
    plat_child_close_pipe(child);
    child.pid = -1;
    child.status = -1;
}

void PLAT_child_end_all()
{
    for (std::atomic<int>& slot : plat_spawn_state.bound)
        if (const int target = slot.load())
            kill(target, SIGKILL);
}
