/*
 * Runs a small DNS server as a child process and prepares the resolver files that send a program
 * to it. The constructor tries loopback addresses until a child reports READY, and only then
 * writes the files into the folder. wrapper() returns a command prefix that binds those files over
 * their namesakes in /etc, so it needs a server that started. The child's stderr goes to a file in
 * the same folder, which questions() reads afresh on each call.
 */
#include "tests/support/name_server.h"

#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

#include "tests/support/mirror.h"

static void name_server_write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

NameServer::NameServer(const std::string& folder, const std::vector<std::string>& names,
                       const NameServerOptions& options)
    : folder_(folder)
{
    std::random_device seed;
    std::mt19937 pick(seed());
    // A random address may already be in use by another test; the child then gives no READY and
    // the next try picks anew.
    for (int attempt = 0; attempt < 20 && pid_ < 0; ++attempt) {
        // An address of 127/8 of its own: tests run side by side, each at port 53.
        const std::string addr = "127.53." + std::to_string(1 + pick() % 250) + "." + std::to_string(1 + pick() % 250);
        std::vector<std::string> argv = {"python3", VOL_SOURCE_DIR "/tests/support/dns.py", "--addr", addr};
        for (const std::string& n : names) {
            argv.push_back("--name");
            argv.push_back(n);
        }
        argv.insert(argv.end(), {"--delay", std::to_string(options.delay), "--servfail-for",
                                 std::to_string(options.servfail_for)});
        if (options.silent)
            argv.push_back("--silent");
        // Its questions go to a file: python3 -u keeps it current.
        const std::vector<std::string> shell = {"sh", "-c", "exec \"$@\" 2>\"" + folder + "/questions.txt\"", "sh"};
        // The last "sh" becomes $0, so "$@" is the whole python3 command. Through exec the server
        // takes over the shell's pid, and mirror_stop signals the server itself.
        argv.insert(argv.begin(), shell.begin(), shell.end());
        // The shell words fill places 0 to 3 and python3 is at 4, so 5 puts -u right behind it.
        argv.insert(argv.begin() + 5, "-u");
        int out_fd = -1;
        const int pid = mirror_spawn(argv, &stdin_fd_, &out_fd);
        const std::string line = pid > 0 ? mirror_read_line(out_fd, 20000) : std::string();
        if (out_fd >= 0)
            ::close(out_fd);
        if (line == "READY") {
            pid_ = pid;
            name_server_write(folder + "/resolv.conf", "nameserver " + addr + "\noptions timeout:" +
                                                           std::to_string(options.timeout) + " attempts:" +
                                                           std::to_string(options.attempts) + "\n");
            std::string hosts = "127.0.0.1 localhost\n::1 localhost\n";
            for (const std::string& line : options.hosts)
                hosts += line + "\n";
            name_server_write(folder + "/hosts", hosts);
            name_server_write(folder + "/nsswitch.conf", "hosts: files dns\n");
            return;
        }
        if (stdin_fd_ >= 0)
            ::close(stdin_fd_);
        // Reset so that the destructor doesn't close the same number again, which by then may
        // belong to another file.
        stdin_fd_ = -1;
        mirror_stop(pid, 2000);
    }
}

NameServer::~NameServer()
{
    if (stdin_fd_ >= 0)
        ::close(stdin_fd_);
    mirror_stop(pid_, 2000);
}

std::vector<std::string> NameServer::wrapper() const
{
    std::string binds;
    // The mounts are chained with &&, so the program isn't run at all if one of them fails.
    for (const char* f : {"resolv.conf", "hosts", "nsswitch.conf"})
        binds += "mount --bind \"" + folder_ + "/" + f + "\" /etc/" + f + " && ";
    return {"unshare", "-m", "sh", "-c", binds + "exec \"$@\"", "sh"};
}

int NameServer::questions(const std::string& name) const
{
    std::ifstream in(folder_ + "/questions.txt");
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.rfind("Q " + name + " ", 0) == 0)
            ++n;
    return n;
}
