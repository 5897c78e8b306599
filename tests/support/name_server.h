// A name server of the tests' own (tests/support/dns.py) on a loopback
// address of its own at port 53, and the wrapper that runs a program with a
// resolver set to ask it: a private mount namespace (unshare -m, which needs
// root, as the tests have) in which a resolv.conf, a hosts file and a
// name-service switch of the test's own are bound over the system's, so the
// machine's own files are never touched and the C library's resolver is
// used as for any program.
#pragma once

#include <string>
#include <vector>

struct NameServerOptions {
    double delay = 0;          // each answer this many seconds after its question
    bool silent = false;       // no question is answered
    double servfail_for = 0;   // SERVFAIL for this many seconds from the first question on
    int timeout = 5;           // the resolver's wait per try, seconds (its default)
    int attempts = 2;          // the resolver's tries (its default)
    // More lines of the hosts file ("addr name"): names found with no question.
    std::vector<std::string> hosts{};
};

class NameServer {
public:
    // Answers `names` ("name=addr,addr", IPv4 and IPv6), NXDOMAIN for any
    // other; its files go into `folder`. ok() is false when it did not start.
    NameServer(const std::string& folder, const std::vector<std::string>& names,
               const NameServerOptions& options = {});
    ~NameServer();
    NameServer(const NameServer&) = delete;
    NameServer& operator=(const NameServer&) = delete;

    bool ok() const { return pid_ > 0; }
    // The argv to put before a program's own to run it asking this server.
    std::vector<std::string> wrapper() const;
    // How many questions came for `name` so far (A and AAAA count apart).
    int questions(const std::string& name) const;

private:
    std::string folder_;
    int pid_ = -1;
    int stdin_fd_ = -1;
};
