// A private nginx from the system's package as a real HTTP/1.1 peer for
// tests and benchmarks. It listens on a free port of 127.0.0.1, serves
// root/<host>/<path> (the host of an absolute-URI request or of "Host"), keeps
// connections alive, and keeps its configuration, logs and temporary files in
// its own temporary folder; no system file is read or written.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/mirror.h"

class NginxServer {
public:
    // Starts it; see ok(). `location` holds extra directives for every
    // path (for example "limit_rate 2m;").
    explicit NginxServer(const std::string& root, const std::string& location = "");
    ~NginxServer();                                  // stops it
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    static bool available();          // the nginx program is installed
    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    std::string error_log() const;    // its error log, for failure messages

private:
    bool start(const std::string& root, uint16_t port);
    MirrorTempDir dir_;
    std::string location_;
    int pid_ = -1;
    uint16_t port_ = 0;
};
