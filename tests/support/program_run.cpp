// ProgramRun: fork and exec of the program's private copy.
#include "tests/support/program_run.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/core_runtime.h"
#include "tests/support/png_file.h"
#include "tests/support/preload_env.h"
#include "tests/support/x_client.h"
#include "tests/support/xvfb.h"
#include "tools/make-images/interface_layout.h"

namespace fs = std::filesystem;

ProgramRun::ProgramRun()
{
    const fs::path exe = fs::path(VOL_BINARY_DIR) / "volnair-installer";
    std::string templ = (fs::path(VOL_BINARY_DIR) / "program_run_XXXXXX").string();
    if (!fs::exists(exe) || ::mkdtemp(templ.data()) == nullptr)
        return;
    std::error_code ec;
    // A hard link needs no copying of the program; where the file system refuses one, a plain copy
    // takes its place.
    fs::create_hard_link(exe, fs::path(templ) / "volnair-installer", ec);
    if (ec)
        fs::copy_file(exe, fs::path(templ) / "volnair-installer", ec);
    fs::create_directories(fs::path(templ) / "home", ec);
    fs::create_directories(fs::path(templ) / "tmp", ec);
    // Set last: when the program is missing or mkdtemp fails, dir_ stays empty, ok() is false and
    // the destructor has no folder to remove.
    dir_ = templ;
}

ProgramRun::~ProgramRun()
{
    // Only a child not yet reaped may be killed: after reaping, its number may belong to another
    // process. The wait also makes sure that the program has stopped writing before its folder is
    // removed.
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

bool ProgramRun::start(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::vector<std::string>& wrapper)
{
    if (!ok() || !xvfb_shared().ok())
        return false;
    std::vector<std::string> argv = wrapper;
    argv.push_back("./volnair-installer");
    argv.insert(argv.end(), args.begin(), args.end());
    // Taken before the fork, so the child can tell whether its parent is still there. The death
    // signal covers only a parent that dies after prctl; if the parent died earlier, getppid gives
    // another number and the child exits.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlives the test
        if (::getppid() != parent || ::chdir(dir_.c_str()) != 0)
            ::_exit(127);
        ::setenv("HOME", (dir_ + "/home").c_str(), 1);
        ::setenv("TMPDIR", (dir_ + "/tmp").c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_DESKTOP_DIR");
        // putenv keeps the pointer and does not copy the text, so this string has to live until
        // execvp. An LD_PRELOAD entry in `env` is put later and replaces this one whole, which is
        // why frame_capture_env builds its entry through preload_env too.
        std::string preload = preload_env();   // a sanitizer build's needs; `env` may widen it
        if (!preload.empty())
            ::putenv(preload.data());
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        // The relative names land in the run's folder because chdir came first. O_TRUNC drops the
        // output of an earlier start.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // execvp wants an array of pointers that ends in a null pointer; these point into the
        // strings of argv, which must not change from here on.
        std::vector<char*> a;
        for (std::string& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        ::execvp(a[0], a.data());
        ::_exit(127);
    }
    // A failed fork leaves -1 here, which the other methods take as no program. A failed exec does
    // not show in the result: start() returns true and the exit code is 127.
    pid_ = pid;
    ended_ = false;
    return pid > 0;
}

// Polls without blocking. The first call that finds the program ended reaps it and keeps the code
// and the usage; later calls answer from those fields, as a child can be reaped only once. `code`
// is written only once it ended, and may be null.
bool ProgramRun::ended(int* code)
{
    if (!ended_ && pid_ > 0) {
        int status = 0;
        rusage ru{};
        if (::wait4(pid_, &status, WNOHANG, &ru) == pid_) {
            ended_ = true;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // Linux gives ru_maxrss in KiB: 204800 becomes 200 MiB.
            peak_rss_mb_ = double(ru.ru_maxrss) / 1024.0;
            cpu_s_ = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     1e-6 * double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
        }
    }
    if (ended_ && code)
        *code = code_;
    return ended_;
}

// The fields of a /proc stat file after the process's name, from the
// state on; "" when it cannot be read.
static std::string stat_fields(const fs::path& stat)
{
    std::ifstream in(stat);
    std::string line;
    // The name stands in parentheses and may itself hold blanks or parentheses, so the last ")" is
    // the one that counts: "42 (a) b) S 1" gives "S 1".
    if (!std::getline(in, line) || line.rfind(')') == std::string::npos || line.rfind(')') + 2 >= line.size())
        return "";
    return line.substr(line.rfind(')') + 2);
}

// The CPU time of all its threads so far, in clock ticks; -1 once it ended.
static long cpu_ticks(int pid)
{
    const std::string line = stat_fields("/proc/" + std::to_string(pid) + "/stat");
    if (line.empty())
        return -1;
    std::istringstream fields(line);
    std::string skip;
    // Eleven reads skip fields 3 to 13, so the next two are fields 14 and 15.
    for (int i = 3; i < 14; ++i)   // fields 3 (the state) to 13; user and system time follow
        fields >> skip;
    long user = 0, system = 0;
    fields >> user >> system;
    return fields ? user + system : -1;
}

// Every thread of the process stopped by a signal.
static bool all_stopped(int pid)
{
    std::error_code ec;
    int threads = 0;
    // 'T' is a thread stopped by a signal, 't' one stopped by a tracer. The thread count keeps a
    // folder that lists nothing from passing as stopped.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        const std::string fields = stat_fields(task.path() / "stat");
        if (fields.empty() || (fields[0] != 'T' && fields[0] != 't'))
            return false;
        ++threads;
    }
    return !ec && threads > 0;
}

bool ProgramRun::pause(int timeout_ms)
{
    if (pid_ <= 0 || ended_ || ::kill(pid_, SIGSTOP) != 0)
        return false;
    // kill returns before the threads have all come to a halt, so their states are polled. After a
    // time-out the stop signal has still been sent; resume() undoes it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!all_stopped(pid_)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool ProgramRun::resume()
{
    return pid_ > 0 && !ended_ && ::kill(pid_, SIGCONT) == 0;
}

bool ProgramRun::wait_idle(int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // With 100 ticks a second this is 10, out of the 25 that one processor has in a quarter
    // second.
    const long busy = ::sysconf(_SC_CLK_TCK) / 10;   // 40% of the ticks of a quarter second
    long before = cpu_ticks(pid_);
    for (int quiet = 0; before >= 0 && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const long now = cpu_ticks(pid_);
        // A busy interval starts the count again: uses of 3, 15, 4 and 2 ticks against a limit of
        // 10 give 1, 0, 1, 2, and the fourth ends the wait. An unreadable time (-1) also resets it
        // and ends the loop.
        quiet = now >= 0 && now - before <= busy ? quiet + 1 : 0;
        if (quiet == 2)
            return true;
        before = now;
    }
    return false;
}

unsigned long ProgramRun::wait_window(int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (unsigned long w = x_find_window("V-System", 50))
            return w;
        // A program that ended brings no window, so the wait stops early. This call may reap it;
        // the exit code stays stored for wait_exit.
        if (ended(nullptr))
            return 0;
    }
    return 0;
}

int ProgramRun::wait_exit(int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int code = -1;
    while (!ended(&code) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asked once more after the loop, as the program may have ended during the last sleep. If not,
    // it is killed and reaped here, and ended_ and code_ are set by hand so that later calls
    // neither wait for nor signal that process number again.
    if (!ended(&code)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ended_ = true;
        code_ = -1;
        return -1;
    }
    return code;
}

int ProgramRun::run_until_closed(const std::vector<std::string>& args, int timeout_ms)
{
    // Without a started program there is nothing to wait for, so this returns before wait_exit.
    if (!start(args))
        return -1;
    // The window and the exit each get the full time-out, so a run may take up to twice
    // `timeout_ms`. If no window came, wait_exit still collects the code, or kills the program.
    if (unsigned long w = wait_window(timeout_ms))
        x_send_close_request(w);
    return wait_exit(timeout_ms);
}

std::string ProgramRun::read(const std::string& name) const
{
    return core_read_file((fs::path(dir_) / name).string());
}

std::vector<std::string> ProgramRun::frame_capture_env() const
{
    std::error_code ec;
    // The capture library opens its files with fopen, which makes no folders, so this one must
    // exist before the program starts.
    fs::create_directories(fs::path(dir_) / "frames", ec);
    return {preload_env(VOL_SWAP_CAPTURE_LIB), "SWAP_CAPTURE_DIR=" + dir_ + "/frames"};
}

// A frame file the swap-capture library wrote; false when missing or cut short.
static bool program_frame_of(const std::string& bytes, ProgramFrame& f)
{
    int32_t size[2] = {0, 0};
    if (bytes.size() < sizeof size)
        return false;
    // The file starts with 8 bytes of native words, written on this same machine, so they are
    // copied as they are.
    std::memcpy(size, bytes.data(), sizeof size);
    f = ProgramFrame{size[0], size[1], std::vector<unsigned char>(bytes.begin() + sizeof size, bytes.end())};
    // The signs are tested before the casts, as a negative size would turn into a huge one. An 800
    // by 600 frame needs 1,920,000 bytes after the header.
    return f.width > 0 && f.height > 0 && f.rgba.size() == size_t(f.width) * size_t(f.height) * 4;
}

std::vector<ProgramFrame> ProgramRun::presented_frames() const
{
    std::vector<ProgramFrame> frames;
    ProgramFrame f;
    // Stops at the first number whose file is missing or incomplete; frames after a gap are not
    // returned.
    for (int n = 0; program_frame_of(read("frames/swap-" + std::to_string(n) + ".rgba"), f); ++n)
        frames.push_back(std::move(f));
    return frames;
}

std::vector<std::string> ProgramRun::last_frame_env() const
{
    std::vector<std::string> env = frame_capture_env();
    // The library looks only at whether the variable is set, not at its value.
    env.push_back("SWAP_CAPTURE_LAST=1");
    return env;
}

bool ProgramRun::last_presented_frame(ProgramFrame& frame) const
{
    // The library writes this file from a static object's destructor, so a program that was killed
    // leaves none.
    return program_frame_of(read("frames/swap-last.rgba"), frame);
}

namespace {

struct window_colour {
    // No colour part is -1, so a colour not yet read never equals the fill.
    int r = -1, g = -1, b = -1;
    bool operator==(const window_colour&) const = default;
};

const window_colour program_fill = {images::interface_swatches[0].r, images::interface_swatches[0].g,
                                    images::interface_swatches[0].b};

// Where the progress screen differs from the plain fill (window pixels):
// inside its panel, and on its bar's filled part, there at any fraction.
const int progress_marks[2][2] = {{300, 450}, {18, 585}};

// The first of (x, y) and the marks that does not show the fill; -1 when
// all do, -2 when the window could not be read.
int program_off_fill(unsigned long window, int x, int y, window_colour& seen)
{
    // The marks come before the caller's point, so a result of 0 or 1 means that the progress
    // screen may still be showing, and 2 that both marks have the fill and only (x, y) differs.
    // `seen` keeps the colour of the point that decided.
    const int points[3][2] = {{progress_marks[0][0], progress_marks[0][1]},
                              {progress_marks[1][0], progress_marks[1][1]}, {x, y}};
    for (int i = 0; i < 3; ++i) {
        if (!x_window_pixel(window, points[i][0], points[i][1], seen.r, seen.g, seen.b))
            return -2;
        if (!(seen == program_fill))
            return i;
    }
    return -1;
}

}  // namespace

::testing::AssertionResult program_wait_window_fill(unsigned long window, int x, int y)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    window_colour seen;
    // Only a wrong colour (0 or more) is worth another look; success (-1) and an unreadable window
    // (-2) both end the wait at once.
    int off = program_off_fill(window, x, y, seen);
    // A short rest between reads leaves the CPU to the program drawing
    // the frame, and still sees the frame within the one after it.
    while (off >= 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        off = program_off_fill(window, x, y, seen);
    }
    if (off == -1)
        return ::testing::AssertionSuccess();
    if (off == -2)
        return ::testing::AssertionFailure() << "the window could not be read";
    // Turns the index back into coordinates for the message: a mark for 0 and 1, the caller's
    // point for 2.
    const int px = off < 2 ? progress_marks[off][0] : x, py = off < 2 ? progress_marks[off][1] : y;
    return ::testing::AssertionFailure()
           << (off < 2 ? "no frame of the main loop came: " : "the main loop's frame ") << "pixel (" << px << ", "
           << py << ") is (" << seen.r << ", " << seen.g << ", " << seen.b << "), not the window fill ("
           << program_fill.r << ", " << program_fill.g << ", " << program_fill.b << ")"
           << program_window_saved(window);
}

::testing::AssertionResult program_wait_wizard(unsigned long window)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    window_colour panel, pill;
    for (;;) {
        if (!x_window_pixel(window, 300, 450, panel.r, panel.g, panel.b) ||
            !x_window_pixel(window, 400, 577, pill.r, pill.g, pill.b))
            return ::testing::AssertionFailure() << "the window could not be read";
        // Thresholds rather than exact colours: a panel of (200, 200, 200) passes. For the pill,
        // (30, 80, 200) passes as 200 is above 70, while a grey (120, 120, 120) does not.
        const bool light = panel.r > 180 && panel.g > 180 && panel.b > 180;
        const bool blue = pill.b > pill.r + 40;
        if (light && blue)
            return ::testing::AssertionSuccess();
        // Tested after the read, so the window is looked at least once and the message shows the
        // colours last seen.
        if (std::chrono::steady_clock::now() >= until)
            return ::testing::AssertionFailure()
                   << "no frame of the wizard came: panel (" << panel.r << ", " << panel.g << ", " << panel.b
                   << "), pill (" << pill.r << ", " << pill.g << ", " << pill.b << ")"
                   << program_window_saved(window);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string program_window_saved(unsigned long window)
{
    // Counts through the whole process, so two failures in one test get names of their own, such
    // as Suite.Test-1 and Suite.Test-2. Outside a running test gtest has no test info, and the
    // name starts with "program".
    static int count = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = (test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                              : std::string("program")) +
                             "-" + std::to_string(++count);
    const std::string path = png_file_screen_path(name);
    return x_save_window_png(window, path) ? "; window saved as " + path : "; the window could not be saved";
}

std::vector<std::string> program_args(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // Runs of blanks count as one and quotes mean nothing, so an argument that holds a blank
    // cannot be written this way.
    for (std::string a; in >> a;)
        out.push_back(a);
    return out;
}

bool program_process_ended(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t paren = line.rfind(')');   // the state follows the name, which may hold anything
    // An ended process keeps its stat file until it is reaped, with the state 'Z', so a file that
    // can be read does not prove that it runs.
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

bool program_wait_process_ended(int pid)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!program_process_ended(pid) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asks afresh, so an end during the last sleep still counts.
    return program_process_ended(pid);
}
