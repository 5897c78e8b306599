// NginxServer: writes a configuration into a temporary folder and runs nginx
// in the foreground on it.
#include "tests/support/nginx.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

static const char* nginx_program()
{
    // Without the usual path the bare name is left to execvp, which searches PATH.
    return ::access("/usr/sbin/nginx", X_OK) == 0 ? "/usr/sbin/nginx" : "nginx";
}

static bool nginx_port_answers(uint16_t port)
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

bool NginxServer::available()
{
    return ::access("/usr/sbin/nginx", X_OK) == 0;
}

NginxServer::NginxServer(const std::string& root, const std::string& location) : location_(location)
{
    // mirror_free_port doesn't reserve its port, so nginx may find it taken; each try asks for a
    // new one. mirror_stop ends a child that ran but never answered, and does nothing when start()
    // has already reaped it and set pid_ to -1.
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt)
        if (!start(root, mirror_free_port()))
            mirror_stop(pid_, 2000);
}

NginxServer::~NginxServer()
{
    mirror_stop(pid_, 5000);
}

std::string NginxServer::error_log() const
{
    return dir_.read("error.log");
}

bool NginxServer::start(const std::string& root, uint16_t port)
{
    const std::string d = dir_.path();
    std::string conf;
    // Started as root, nginx would run its workers under an unprivileged account, which can't
    // enter a folder that mkdtemp made with mode 0700.
    conf += ::geteuid() == 0 ? "user root;\n" : "";
    // "daemon off" keeps the spawned process as the master, so pid_ stays the one to watch and to
    // stop.
    conf += "worker_processes 1;\ndaemon off;\npid " + d + "/nginx.pid;\n";
    conf += "error_log " + d + "/error.log warn;\n";
    conf += "events { worker_connections 512; }\n";
    conf += "http {\n  access_log off;\n  default_type application/octet-stream;\n";
    conf += "  sendfile on;\n  keepalive_requests 1000000;\n  keepalive_timeout 300s;\n";
    for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        conf += std::string("  ") + t + "_temp_path " + d + "/" + t + ";\n";
    conf += "  server {\n    listen 127.0.0.1:" + std::to_string(port) + ";\n";
    // location_ goes in as it is, so its directives must bring their own semicolons.
    conf += "    root " + root + "/$host;\n    location / { " + location_ + " }\n  }\n}\n";
    dir_.write("nginx.conf", conf);
    pid_ = mirror_spawn({nginx_program(), "-p", d, "-e", d + "/error.log", "-c",
                         d + "/nginx.conf"}, nullptr, nullptr);
    if (pid_ < 0)
        return false;
    // Up to 500 tries 10 ms apart, about 5 s. The exit check comes first, so a child that failed
    // to bind is usually noticed before another listener on that port could pass for it.
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        if (nginx_port_answers(port)) {
            port_ = port;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
