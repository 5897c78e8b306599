// XvfbServer: Xvfb -displayfd 3 on a pipe, read until the number comes.
#include "tests/support/xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/mirror.h"

// Reads the display number Xvfb writes on `fd`, waiting at most 20 s.
static std::string xvfb_read_number(int fd, int pid)
{
    // The number may arrive in pieces, so they are collected until the newline: "12" and then
    // "3\n" give "123".
    std::string text;
    for (int waited = 0; waited < 20000; waited += 50) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char buf[32];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // End of file means that no process holds the write end any more, so the server has
            // gone. This works only because the caller closes its own copy first.
            if (n <= 0)
                return "";
            text.append(buf, size_t(n));
            if (text.find('\n') != std::string::npos)
                return text.substr(0, text.find('\n'));
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return "";
    }
    return "";
}

XvfbServer::XvfbServer(int width, int height)
{
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    int fds[2];
    // Close-on-exec keeps both ends out of other programs this process starts.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why_ = "pipe failed";
        return;
    }
    // Taken before the fork for the child to compare with: if the parent died before prctl took
    // effect, no signal would come, and the changed parent id makes the child exit.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);   // the server ends with the test
        if (::getppid() != parent)
            ::_exit(127);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::dup2(fds[1], 3);   // dup2 clears close-on-exec on fd 3
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        why_ = "fork failed";
        return;
    }
    const std::string number = xvfb_read_number(fds[0], pid);
    ::close(fds[0]);
    if (number.empty()) {
        mirror_stop(pid, 2000);
        why_ = "Xvfb did not start (is the xvfb package installed?)";
        return;
    }
    // Set only once the number has been read, so ok() means that the server is ready for
    // connections.
    pid_ = pid;
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
}

XvfbServer::~XvfbServer()
{
    mirror_stop(pid_, 5000);
}

XvfbServer& xvfb_shared()
{
    // Built once: after a failed start later calls return the same object, with ok() still false.
    static XvfbServer server;
    return server;
}
