// Test peers for the HTTP client: the loopback mirror (tests/support/mirror.py,
// see the comment at its top for fault kinds and control requests) and a
// private temporary folder. MirrorServer starts the mirror on a free port of
// 127.0.0.1 and stops it in its destructor; each test owns its own instance,
// so tests run in parallel without sharing ports or folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HTTP_connection;

// A fresh folder under $TMPDIR (or /tmp), removed with its contents on exit.
class MirrorTempDir {
public:
    MirrorTempDir();
    ~MirrorTempDir();
    MirrorTempDir(const MirrorTempDir&) = delete;
    MirrorTempDir& operator=(const MirrorTempDir&) = delete;
    const std::string& path() const { return path_; }   // ends without "/"
    // Writes `data` to path()/rel, making the folders on the way.
    void write(const std::string& rel, const std::string& data) const;
    std::string read(const std::string& rel) const;      // "" when missing
    bool exists(const std::string& rel) const;
private:
    std::string path_;
};

// One request the mirror received: its connection number (1, 2, ... in the
// order connections were accepted) and the request line and headers.
struct MirrorRequest {
    int conn = 0;
    std::string bytes;
};

class MirrorServer {
public:
    // Serves root/<host>/<path> on 127.0.0.1, or on each address of `binds`
    // (IPv4 or IPv6), all at one port. ok() is false when the mirror did
    // not start.
    explicit MirrorServer(const std::string& root, const std::vector<std::string>& binds = {});
    ~MirrorServer();
    MirrorServer(const MirrorServer&) = delete;
    MirrorServer& operator=(const MirrorServer&) = delete;

    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }

    // Adds a fault rule (kinds in mirror.py); times -1: every match.
    void fault(const std::string& host, const std::string& path, const std::string& kind,
               int times = -1, int arg = -1);
    // Drops the rules and records, and shuts out every connection made
    // before it (see mirror.py): call it between cases, after the client's
    // connections are closed, never on a connection still in use.
    void clear();
    std::vector<MirrorRequest> requests();     // oldest first

private:
    std::string control(const std::string& what);   // body of a control answer
    int pid_ = -1;
    int stdin_fd_ = -1;     // closing it stops the mirror
    uint16_t port_ = 0;
};

// Points the HTTP client at `mirror` as a fresh start: drops every connection
// and cached address, sets proxy host 127.0.0.1 and the mirror's port, and
// sets the frame clock to 0 s.
void mirror_use_as_proxy(const MirrorServer& mirror);

// Whether `c` has taken in everything the mirror will ever send for a fault
// of a silent kind given `arg` (stall_head: nothing, once the request is out;
// stall_body: the headers and `arg` body bytes; short, nolength, drop: up to
// the end of the stream). Once it holds and the mirror has recorded the
// request (a record means its rule is taken), only the idle limit can end
// the download, so a test may move the clock without racing late bytes.
bool mirror_silent_answer_in(HTTP_connection& c, const std::string& kind, int arg);

// Blocking one-shot GET of `target` from 127.0.0.1:port with "Host: host";
// returns the whole answer (head and body), "" on failure. Test plumbing only.
std::string mirror_http_get(uint16_t port, const std::string& host, const std::string& target);

// A free TCP port on 127.0.0.1 at the time of the call.
uint16_t mirror_free_port();

// Spawns argv[0] (searched on PATH) with stdin and stdout on pipes. Returns
// the pid or -1; *in_fd writes to its stdin, *out_fd reads its stdout (either
// may be null: then that stream is /dev/null). The child gets SIGTERM when
// the calling thread ends, so start peers from a thread that outlives them.
int mirror_spawn(const std::vector<std::string>& argv, int* in_fd, int* out_fd);

// Runs argv (searched on PATH, stdin and stdout on /dev/null) and waits for
// it. Returns its exit status, or -1 when it could not start or was killed.
int mirror_run(const std::vector<std::string>& argv);

// Reads one line from fd within timeout_ms; "" on time-out or end of file.
std::string mirror_read_line(int fd, int timeout_ms);

// Ends a process started by mirror_spawn: SIGTERM, then SIGKILL after grace_ms.
void mirror_stop(int pid, int grace_ms);
