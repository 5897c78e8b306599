// The real program as a user meets it: a private copy (hard link) of
// volnair-installer in a folder of its own, where its log and files land,
// run there with HOME, the XDG folders and TMPDIR inside that folder, on the
// test process's private Xvfb, its standard output and error in out.txt and
// err.txt. A test starts it, finds its window, drives it with xdotool or
// the X helpers, and waits for its exit code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One frame the program presented, as the swap-capture library saved it.
struct ProgramFrame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;   // rows bottom-up, 4 bytes a pixel
};

class ProgramRun {
public:
    ProgramRun();    // the folder and the copy; see ok()
    ~ProgramRun();   // ends a program still running, removes the folder
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool ok() const { return !dir_.empty(); }
    const std::string& dir() const { return dir_; }   // ends without "/"

    // Starts the program with `args` (extra environment as "NAME=value").
    // `wrapper` (optional) goes before the program's own argv: a program
    // found on PATH that sets the scene and then execs its arguments, so
    // that pid() stays the program's.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               const std::vector<std::string>& wrapper = {});
    int pid() const { return pid_; }

    // Its main window ("V-System"), waiting at most `timeout_ms`; 0 when it
    // did not come (the program may have ended instead).
    unsigned long wait_window(int timeout_ms);

    // True once the program ended; its exit code, or -1 for a signal.
    bool ended(int* code);

    // Waits at most `timeout_ms` for the program to rest, as on a screen
    // where nothing changes: two quarter seconds in a row in which all its
    // threads together used at most 40% of a processor (a sanitized build
    // at rest uses up to 20%, a frame drawn whole nearly all of one); false
    // when it did not.
    bool wait_idle(int timeout_ms);

    // Stops it (SIGSTOP) and waits at most `timeout_ms` until every thread
    // of it is stopped: input sent from then on waits in its queue, as it
    // waits while a frame is busy. False when it did not stop in time.
    bool pause(int timeout_ms);
    // Lets a paused program go on (SIGCONT).
    bool resume();

    // Once it ended: its peak resident memory in MiB and its user and
    // system CPU seconds, from wait4 (the peak, as for any child, is at
    // least the anonymous memory of this process that the fork copied);
    // 0 while it runs.
    double peak_rss_mb() const { return peak_rss_mb_; }
    double cpu_seconds() const { return cpu_s_; }

    // Waits at most `timeout_ms` for the end; the exit code, or -1 when it
    // ended by a signal or was still running (it is killed then).
    int wait_exit(int timeout_ms);

    // Starts it, sends the close request as soon as its window shows (a run
    // that ends by itself needs none), and returns its exit code.
    int run_until_closed(const std::vector<std::string>& args, int timeout_ms = 60000);

    std::string read(const std::string& name) const;   // a file of its folder; "" when missing
    std::string log() const { return read("Volnair Installer Log.txt"); }

    // The environment for start() that preloads the swap-capture library:
    // the first 16 frames the program presents are saved in its folder.
    std::vector<std::string> frame_capture_env() const;
    // Those frames, in the order they were presented.
    std::vector<ProgramFrame> presented_frames() const;
    // frame_capture_env, and the newest frame is saved when the program ends.
    std::vector<std::string> last_frame_env() const;
    // That frame, once the program has ended; false when none was saved.
    bool last_presented_frame(ProgramFrame& frame) const;

private:
    std::string dir_;
    int pid_ = -1;
    int code_ = -1;
    bool ended_ = false;
    double peak_rss_mb_ = 0;
    double cpu_s_ = 0;
};

// Waits up to 20 s for a frame of the main loop, then checks that it shows
// the window fill (colour 39, which start-up takes from the interface
// image's swatch) at (x, y) of `window`, counted from its top left. A new
// window shows the progress screen first, whose background is that fill
// too: a main-loop frame is told from it by the fill where the progress
// screen has its panel and its bar's filled part. On failure the window is
// saved (program_window_saved).
::testing::AssertionResult program_wait_window_fill(unsigned long window, int x, int y);

// Waits up to 20 s for a frame of the wizard: the right panel's light
// inside where the progress screen has its dark panel, and the blue pill of
// BUY ONLINE in the bottom bar. On failure the window is saved.
::testing::AssertionResult program_wait_wizard(unsigned long window);

// For a failing check of the program's window: saves it as a PNG named
// after the running test in <build>/screens and returns "; window saved as
// <path>" (or says it could not be saved), to end the failure message.
std::string program_window_saved(unsigned long window);

// `text` split at blanks, for the argument lines tests write.
std::vector<std::string> program_args(const std::string& text);

// True once process `pid` is gone, or has ended and waits to be reaped
// (by whichever process it belongs to now).
bool program_process_ended(int pid);

// Waits up to 20 s for program_process_ended(pid).
bool program_wait_process_ended(int pid);
