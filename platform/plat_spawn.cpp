// Helper programs spawned through posix_spawnp with a pipe for their output.
#include "platform/plat_spawn.h"

#include "platform/plat_files.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// What one PLAT_child_poll reads at most: 16 reads of 4 KiB.
enum { plat_read_size = 4096, plat_reads_a_poll = 16 };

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

// Spawns `argv` with standard input /dev/null and standard output a pipe
// whose read end goes to `fd`; `own_group` puts it in a process group of
// its own. Returns 0 or an errno value (then nothing runs and no fd is open).
static int plat_spawn_piped(const std::vector<std::string>& argv, bool own_group, pid_t& pid, int& fd)
{
    if (argv.empty())
        return EINVAL;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (own_group) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
    }
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (std::string& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    const int err = posix_spawnp(&pid, raw[0], &actions, &attr, raw.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        return err;
    }
    fd = fds[0];
    return 0;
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
    plat_reap(pid, 0, status);
    return 0;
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

// Appends what the pipe holds now; closes it at its end or on an error.
static void plat_child_read(PLAT_child& child)
{
    char buf[plat_read_size];
    for (int i = 0; i < plat_reads_a_poll && child.out_fd >= 0; ++i) {
        const ssize_t n = read(child.out_fd, buf, sizeof buf);
        if (n > 0) {
            child.out.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            plat_child_close_pipe(child);
        } else if (errno == EAGAIN) {
            return;
        }
    }
}

bool PLAT_child_poll(PLAT_child& child)
{
    if (child.pid < 0)
        return true;
    plat_child_read(child);
    int status = -1;
    if (plat_reap(child.pid, WNOHANG, status) == 0)
        return false;
    plat_child_read(child);   // what it printed just before it ended
    plat_child_close_pipe(child);
    child.pid = -1;
    child.status = status;
    return true;
}

void PLAT_child_kill(PLAT_child& child)
{
    if (child.pid < 0)
        return;
    kill(-child.pid, SIGKILL);   // the helpers it started with it
    kill(child.pid, SIGKILL);    // and itself, should it have left its group
    int status = -1;
    plat_reap(child.pid, 0, status);
    plat_child_close_pipe(child);
    child.pid = -1;
    child.status = -1;
}
