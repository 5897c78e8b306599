// A private X server for window and GL tests: Xvfb on a display number it
// picks itself (writing the number is its ready signal), with DISPLAY,
// LIBGL_ALWAYS_SOFTWARE=1 and SDL_VIDEODRIVER=x11 set for this process and
// what it starts. Each test process has its own server, so GL tests run in
// parallel. A test that cannot start one fails: it is never skipped. The
// screen is 1280 x 1024 unless a test asks another size.
#pragma once

#include <string>

class XvfbServer {
public:
    // Starts it with a screen of width x height x 24 and sets the
    // environment; see ok().
    explicit XvfbServer(int width = 1280, int height = 1024);
    ~XvfbServer();     // ends it by its process id
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& display() const { return display_; }   // ":N"
    const std::string& why() const { return why_; }           // why it did not start

private:
    int pid_ = -1;
    std::string display_;
    std::string why_;
};

// The test process's one server, started on first use and ended at exit.
XvfbServer& xvfb_shared();
