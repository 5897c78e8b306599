// Test peers: the mirror process, temporary folders and plumbing.
#include "tests/support/mirror.h"

#include "tests/support/core_runtime.h"

#include "files/http.h"
#include "graphics/frame_clock.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

MirrorTempDir::MirrorTempDir()
{
    std::string tmpl = core_temp_base() + "/volmirror-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy. On
    // failure path_ stays empty, which the destructor checks before it removes anything.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) != nullptr)
        path_ = buf.data();
}

MirrorTempDir::~MirrorTempDir()
{
    std::error_code ec;
    if (!path_.empty())
        fs::remove_all(path_, ec);
}

void MirrorTempDir::write(const std::string& rel, const std::string& data) const
{
    fs::path p = fs::path(path_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

std::string MirrorTempDir::read(const std::string& rel) const
{
    std::ifstream in(fs::path(path_) / rel, std::ios::binary);
    std::ostringstream s;
    // For a file that can't be opened this inserts nothing, so the result is "".
    s << in.rdbuf();
    return s.str();
}

bool MirrorTempDir::exists(const std::string& rel) const
{
    return fs::exists(fs::path(path_) / rel);
}

int mirror_spawn(const std::vector<std::string>& argv, int* in_fd, int* out_fd)
{
    // The pipe ends are close-on-exec so that a peer, or another one started later, doesn't
    // inherit the caller's ends. A stray copy of a stdin pipe's write end would keep that peer
    // from ever seeing end of file. The dup2 copies made in the child lose the flag and survive
    // the exec.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if ((in_fd && ::pipe2(in, O_CLOEXEC) != 0) || (out_fd && ::pipe2(out, O_CLOEXEC) != 0))
        return -1;
    // Built before the fork, so the child need not allocate memory between fork and exec, which
    // could deadlock if another thread held the heap lock. The pointers borrow from argv.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // Taken before the fork: a parent that dies before the child's prctl call sends no signal, but
    // the child then sees a different parent pid and exits.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The peer ends with the test that started it, even a killed one.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(in_fd ? in[0] : devnull, 0);
        ::dup2(out_fd ? out[1] : devnull, 1);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(devnull);
    if (in_fd) {
        ::close(in[0]);
        *in_fd = in[1];
    }
    if (out_fd) {
        ::close(out[1]);
        *out_fd = out[0];
    }
    // A pid only says that the fork worked. When the program can't be executed, the child exits
    // with 127, and that is the status mirror_run reports.
    return pid > 0 ? int(pid) : -1;
}

int mirror_run(const std::vector<std::string>& argv)
{
    int pid = mirror_spawn(argv, nullptr, nullptr);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string mirror_read_line(int fd, int timeout_ms)
{
    std::string line;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The wait is cut into polls of at most 50 ms so that the deadline is looked at again even
    // when nothing arrives. Reading a byte at a time leaves whatever follows the newline in the
    // pipe. A line cut off by end of file is dropped, and an empty line can't be told from a
    // failure.
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char c;
        if (::read(fd, &c, 1) != 1)
            return "";
        if (c == '\n')
            return line;
        line += c;
    }
    return "";
}

void mirror_stop(int pid, int grace_ms)
{
    // kill() takes 0 as the caller's own process group and -1 as every process it may signal, so a
    // peer that never started must not get that far.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    // Polls every 10 ms, so a grace of 2000 allows about 200 looks. The waitpid that notices the
    // exit also reaps the child, leaving no zombie.
    for (int waited = 0; waited < grace_ms; waited += 10) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

void mirror_use_as_proxy(const MirrorServer& mirror)
{
    HTTP_reset_client();
    HTTP_client.proxy_host = "127.0.0.1";
    HTTP_client.proxy_port = mirror.port();
    FRAME_set_now(0);
}

bool mirror_silent_answer_in(HTTP_connection& c, const std::string& kind, int arg)
{
    if (kind == "stall_head")
        return c.GetStat() == HTTP_stat_headers;   // connected, request sent, no header line yet
    // Equality, not "at least": the answer holds exactly `arg` body bytes before it goes silent.
    if (kind == "stall_body")
        return c.headers_complete && c.received == arg;
    return c.socket && c.socket->at_eof();
}

uint16_t mirror_free_port()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays 0, which lets the kernel choose a port; getsockname then reads it back.
    // Closing the socket gives the port up, so another process may take it before the caller binds
    // it. The result is 0 when either call fails.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

std::string mirror_http_get(uint16_t port, const std::string& host, const std::string& target)
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // "Connection: close" makes the peer's close mark the end of the answer. A peer that goes
    // silent ends the loop after 10 s instead, and what came until then is returned.
    timeval tv{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        std::string req = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                          "\r\nConnection: close\r\n\r\n";
        if (::send(s, req.data(), req.size(), MSG_NOSIGNAL) == ssize_t(req.size())) {
            char buf[65536];
            ssize_t n;
            while ((n = ::recv(s, buf, sizeof buf, 0)) > 0)
                out.append(buf, size_t(n));
        }
    }
    ::close(s);
    return out;
}

MirrorServer::MirrorServer(const std::string& root, const std::vector<std::string>& binds)
{
    int out_fd = -1;
    std::vector<std::string> argv = {"python3", VOL_SOURCE_DIR "/tests/support/mirror.py", "--root", root};
    for (const std::string& bind : binds) {
        argv.push_back("--bind");
        argv.push_back(bind);
    }
    pid_ = mirror_spawn(argv, &stdin_fd_, &out_fd);
    if (pid_ < 0)
        return;
    // The mirror tells its port on its first line: "PORT 40123" sets port_ to 40123. A time-out or
    // any other line leaves port_ at 0, so ok() is false, while pid_ is kept for the destructor to
    // stop.
    std::string line = mirror_read_line(out_fd, 20000);
    ::close(out_fd);
    if (line.rfind("PORT ", 0) == 0)
        port_ = uint16_t(std::atoi(line.c_str() + 5));
}

MirrorServer::~MirrorServer()
{
    if (stdin_fd_ >= 0)
        ::close(stdin_fd_);
    mirror_stop(pid_, 2000);
}

static std::string mirror_url_escape(const std::string& s)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte of 0x80 or more would be negative as a plain char on many
    // platforms, which isalnum and the index c >> 4 can't take. A space becomes %20, the byte 0xC3
    // becomes %C3.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '*')
            out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string MirrorServer::control(const std::string& what)
{
    std::string answer = mirror_http_get(port_, "127.0.0.1", "/__mirror/" + what);
    size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? "" : answer.substr(body + 4);
}

void MirrorServer::fault(const std::string& host, const std::string& path,
                         const std::string& kind, int times, int arg)
{
    control("fault?host=" + mirror_url_escape(host) + "&path=" + mirror_url_escape(path) +
            "&kind=" + mirror_url_escape(kind) + "&times=" + std::to_string(times) +
            "&arg=" + std::to_string(arg));
}

void MirrorServer::clear()
{
    control("clear");
}

std::vector<MirrorRequest> MirrorServer::requests()
{
    std::string body = control("requests");
    std::vector<MirrorRequest> out;
    size_t at = 0;
    // Each record is "conn len", a newline, then len raw bytes with no separator after them. The
    // length is needed because request bytes hold newlines themselves. In "1 5\nhello2 3\nabc" the
    // first newline is at 3, the bytes start at 4 and the next record at 3 + 1 + 5 = 9.
    while (at < body.size()) {
        size_t nl = body.find('\n', at);
        if (nl == std::string::npos)
            break;
        MirrorRequest r;
        size_t len = 0;
        std::istringstream(body.substr(at, nl - at)) >> r.conn >> len;
        r.bytes = body.substr(nl + 1, len);
        out.push_back(r);
        at = nl + 1 + len;
    }
    return out;
}
