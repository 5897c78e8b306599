// headless-install: installs the release from the mirrors of the server list
// into a new folder with no window: the server check, the signature scan and
// totals of a new destination, then the Install screen's frames. Takes the
// program's own options plus "--dest=<folder>/" (a folder that must not exist
// yet, made exclusively once the server check is done). Writes the program's
// log beside itself but no preferences (the options given hold for the run
// alone), prints one progress line a second and a last line with the outcome.
// A server check that meets only failures for HEADLESS_GIVE_UP_S of the clock,
// every listed server among them, ends the run, naming the host and the reason
// (a directory file that does not unpack, or that the reader cannot take, is
// its server's failure, and another server is drawn). A notice that ends the
// check opens no web page: the last line gives it. SIGINT, SIGTERM and SIGHUP
// are quit requests, and so is an output that closes: the run ends at the
// next frame, by the same way out as any other end (the private temporary
// folder goes). Exit codes: 0 installed, 1 the run ended with a problem or
// was stopped, 2 a usage error.
#include "core/crash_log.h"
#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_utils.h"
#include "core/thread_pool.h"
#include "files/file_error.h"
#include "files/file_ops.h"
#include "files/file_path.h"
#include "graphics/frame_clock.h"
#include "installer/directory/file_table.h"
#include "installer/app/app_startup.h"
#include "installer/inst_startup.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_prepare.h"
#include "installer/planning/plan_totals.h"
#include "installer/run/install_run.h"
#include "installer/servers/notices.h"
#include "installer/servers/server_check.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_expand.h"
#include "installer/transfers/xfer_loop.h"
#include "installer/wizard/wiz_pick_destination.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

// Seconds of the clock after which a server check whose stages have not
// moved on gives up, at the next fetch that fails once every server of the
// stage has failed: the check itself asks again without end (the wizard's
// user may wait or quit), which would leave a run without a user waiting for
// ever. Its random draw may repeat a server, so the time alone could give
// up while another server, untried, would answer.
static constexpr float HEADLESS_GIVE_UP_S = 120.0f;

// What "--help" prints: this tool's own options.
static const char* const headless_usage_text =
    "Usage: headless-install --dest=<new folder>/ [options...]\n"
    "\n"
    "Installs the release from the mirrors of the server list into a new folder,\n"
    "with no window. Prints a progress line a second and a last line with the\n"
    "outcome. Exit codes: 0 installed, 1 the run ended with a problem or was\n"
    "stopped, 2 a usage error.\n"
    "\n"
    "--dest=<folder>/\n"
    "The folder to install into: it must not exist yet, and the folder above it\n"
    "must; its name holds no control character. The run makes it after the server\n"
    "check, and a run that finds it made by another ends with the usage error.\n"
    "A relative path is taken from the current folder, and \".\" and \"..\" are\n"
    "resolved in the path's text.\n"
    "\n"
    "--os=<LIN, APL, IBM or ALL>\n"
    "The system whose files are installed (Linux, Macintosh, Windows, every one).\n"
    "Without it the saved preferences' choice holds, Linux at first.\n"
    "\n"
    "--pref:_proxy_host=<host> --pref:_proxy_port_int=<port>\n"
    "Fetches everything through an HTTP proxy, for this run only: this tool\n"
    "writes no preferences (volnair-installer saves them in its own).\n"
    "\n"
    "--pref:_log_actions=1\n"
    "The log names every file the installation deletes, downloads or skips.\n"
    "\n"
    "--help\n"
    "-h\n"
    "Prints this message, then quits.\n";

// What the run has shown so far.
struct headless_state {
    double start = 0;            // HL_seconds at the start
    double last_line = 0;        // when the last progress line was printed
    float check_since = 0;       // FRAME_now when the check began or last moved on a stage
    int check_stage = 0;         // that stage: 0 the list, 1 the directory, 2 past both
    uint32_t check_failures = 0; // failed fetches of the check seen so far
    std::set<int32_t> check_failed;   // servers that failed since check_since (-1: the list host)
    std::string gave_up;         // the last line (unescaped), once the check was given up
};

static int headless_usage(const std::string& why)
{
    std::fprintf(stderr, "headless-install: %s\n"
                         "usage: headless-install --dest=<new folder>/ [program options] (--help lists them)\n",
                 why.c_str());
    HL_log << "HEADLESS: " << why << "\n";
    return 2;
}

// True when an argument is "-h" or "--help" (with or without a value): the
// program's own option parse would answer it with the installer's text.
static bool headless_wants_help(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string name = arg.substr(0, arg.find('='));
        if (name == "-h" || name == "--help")
            return true;
    }
    return false;
}

// Sends the lines printed so far. An output that has closed (a pipe whose
// reader has gone) is a close request: nobody reads the run any longer.
static void headless_flush()
{
    if (std::fflush(stdout) == 0 || errno != EPIPE || HL_quit_flag)
        return;
    HL_log << "HEADLESS: the output is closed: the run stops\n";
    HL_quit_flag = 1;
}

// One frame's bookkeeping: the frame clock and, once a second, a line.
static void headless_frame(headless_state& s, const char* what)
{
    FRAME_tick();
    const double now = HL_seconds();
    if (now - s.last_line < 1.0)
        return;
    s.last_line = now;
    std::printf("%s: %.0f of %.0f kilobytes downloaded, %.0f in flight, %.1f s\n", what,
                double(INST_xfer_state.kb_downloaded), double(INST_totals.kb_to_download),
                std::max(0.0, double(INST_xfer_state.kb_in_flight)), now - s.start);
    headless_flush();
}

// Tells once of a fetch that fails on this side (the temporary file).
static void headless_fetch_error(int& shown)
{
    if (INST_server_fetch_error == shown)
        return;
    shown = INST_server_fetch_error;
    if (shown == 0)
        return;
    std::printf("checking servers: cannot write the temporary file %s: %s\n", INST_server_fetch_file.c_str(),
                FILE_error_text(shown).c_str());
    headless_flush();
}

// True when a fetch of the check has failed since the last call; its
// server is then counted among those that failed. A directory file that
// did not unpack sends the check on to another server, as a failed download
// does: the program asks the same one again while its user reads the
// alert, and with no user here every server is to be asked.
static bool headless_note_failure(headless_state& s)
{
    const INST_server_failure_rec& failure = INST_server_last_failure();
    if (failure.count == s.check_failures)
        return false;
    s.check_failures = failure.count;
    s.check_failed.insert(failure.server);
    if (failure.unpack_error != 0)
        INST_server_draw_next();   // after a damaged directory file the check draws itself
    return true;
}

// Why the check failed last, for the last line.
static std::string headless_failure_text()
{
    if (INST_server_fetch_error != 0)   // the cause is on this side
        return "cannot write the temporary file " + INST_server_fetch_file + ": " +
               FILE_error_text(INST_server_fetch_error);
    const INST_server_failure_rec& failure = INST_server_last_failure();
    if (INST_xfer_bad_download(failure.unpack_error) || failure.directory_damaged)
        return "the directory file from " + failure.host + " is damaged";
    return "the last fetch from " + failure.host + " failed: " + failure.reason;
}

// True when the server check is to be given up: a fetch has failed since
// the last call, every server of the stage (the list host, or each server of
// the list) has failed since the stage began, and that was
// HEADLESS_GIVE_UP_S ago. Then s.gave_up holds the last line, naming the
// host and the reason.
static bool headless_give_up(headless_state& s)
{
    // Reading the directory file is part of its stage: a damaged one sends the
    // check back to fetching, which is no move on.
    const bool directory = INST_server_state == INST_server_downloading || INST_server_state == INST_server_reading;
    const int stage = INST_server_list.empty() ? 0 : directory ? 1 : 2;
    const float now = FRAME_now();
    if (stage != s.check_stage) {
        s.check_stage = stage;
        s.check_since = now;
        s.check_failed.clear();
    }
    const bool failed = headless_note_failure(s);
    const size_t servers = stage == 0 ? 1 : INST_server_list.size();
    if (!failed || s.check_failed.size() < servers || now - s.check_since < HEADLESS_GIVE_UP_S)
        return false;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.0f", double(now - s.check_since));
    const std::string why = headless_failure_text();
    s.gave_up = "problem: the server check gave up after " + std::string(seconds) + " s: " + why;
    HL_log << "HEADLESS: " << s.gave_up << "\n";
    return true;
}

// The last line for a check that a notice ended, with the page the notice
// gives for a new installer (no window here to open it in); "" when none did.
static std::string headless_notice_line()
{
    const INST_server_stop_rec& stop = INST_server_stopped_by();
    const char* const accept = " has a header this installer does not accept";
    const std::string& host = stop.host;
    std::string line;
    switch (stop.why) {
    case INST_server_list_refused:
        line = "problem: the server list from " + host + accept;
        break;
    case INST_server_directory_refused:
        line = "problem: the directory file from " + host + accept;
        break;
    case INST_server_newer_installer:
        line = "problem: the server list from " + host + " announces a newer installer";
        break;
    default:
        return std::string();
    }
    if (!INST_notice_page().empty())
        line += "; a new installer is at " + INST_notice_page();
    return line;
}

// Fetches the server list and the catalogue. False when the check stopped
// or was given up.
static bool headless_check_servers(headless_state& s)
{
    int shown = 0;
    s.check_since = FRAME_now();
    while (INST_server_list.empty() || INST_server_state == INST_server_downloading ||
           INST_server_state == INST_server_reading) {
        if (HL_quit_flag || headless_give_up(s))
            return false;
        INST_server_check_step();
        headless_fetch_error(shown);
        headless_frame(s, "checking servers");
        INST_server_check_wait(s.last_line + 1.0 - HL_seconds());
    }
    return INST_server_state == INST_server_ready;
}

// Files and kilobytes that the run installed.
static void headless_count(int& files, double& kb)
{
    files = 0;
    kb = 0;
    for (const INST_file_entry& entry : INST_file_table) {
        const INST_file_version& v = entry.back();
        if (v.to_download && v.up_to_date) {
            ++files;
            kb += v.size_install;
        }
    }
}

// The services the program starts with, then the random generator seeded
// as the program seeds it.
static void headless_startup(int argc, char** argv)
{
    APP_start_services(argc, argv);
    HL_init_tables();
}

// `given` as an absolute folder path ending in "/": a relative path taken
// from the current folder, then "." and ".." resolved in the text alone, so
// that no folder on the way is made or followed. "" when the current folder
// cannot be read.
static std::string headless_resolve_dest(const std::string& given)
{
    std::filesystem::path path(given);
    if (path.is_relative()) {
        std::error_code ec;
        const std::filesystem::path here = std::filesystem::current_path(ec);
        if (ec)
            return std::string();
        path = here / path;
    }
    std::string out = path.lexically_normal().string();
    if (out.back() != '/')
        out += '/';
    return out;
}

// Reads and checks "--dest=", then runs the installer's own start-up steps
// (preferences, "--os=", the temporary folder). Returns 0, or 2 after the
// usage message.
static int headless_settings()
{
    const std::string given = CMD_option_value("--dest");
    if (given.empty())
        return headless_usage("no destination: give --dest=<new folder>/");
    const std::string dest = headless_resolve_dest(given);
    if (dest.empty())
        return headless_usage("the current folder cannot be read");
    if (FILE_entry_exists(dest))
        return headless_usage("the destination exists already");
    if (!INST_pick_name_usable(std::filesystem::path(dest.substr(0, dest.size() - 1)).filename().string()))
        return headless_usage("the destination's name cannot be a folder name: it holds a control character or "
                              "\"\\\", or is longer than 255 bytes");
    const std::string above = std::filesystem::path(dest.substr(0, dest.size() - 1)).parent_path().string();
    if (!FILE_folder_exists(above))
        return headless_usage("the folder above the destination is not an existing folder: " + above);
    INST_startup();
    INST_notices_open_pages(false);   // the last line gives the page
    INST_install_path = dest;
    return 0;
}

// Makes the new folder itself, with an exclusive create: of runs given the
// same new destination at once, only the one that made it goes on, and the
// others leave it alone. 0, or the exit code after the usage message or
// the problem line.
static int headless_make_dest()
{
    const int err = FILE_create_folder(INST_install_path);
    if (err == EEXIST)
        return headless_usage("the destination exists already");
    if (err == ENOENT || err == ENOTDIR)
        return headless_usage("the folder above the destination is not an existing folder");
    if (err != 0) {
        std::printf("problem: the destination folder cannot be made: %s\n", FILE_error_text(err).c_str());
        return 1;
    }
    return 0;
}

// The new folder and its planning, then the Install screen's frames until
// they end. Prints the last line; returns the exit code.
static int headless_install(headless_state& s)
{
    if (const int code = headless_make_dest())
        return code;
    INST_plan_prepare();
    int result = INST_RUN_GOING;
    while (result == INST_RUN_GOING && !HL_quit_flag) {
        headless_frame(s, "installing");
        result = INST_install_frame();
    }
    int files = 0;
    double kb = 0;
    headless_count(files, kb);
    if (result == INST_RUN_TO_FINISH && !INST_install_problem) {
        std::printf("installed %d files, %.0f kilobytes in %.1f seconds\n", files, kb,
                    HL_seconds() - s.start);
        return 0;
    }
    if (result == INST_RUN_TO_PICK)
        std::printf("problem: the install folders could not be prepared\n");
    else if (result == INST_RUN_GOING)
        std::printf("problem: the installation was stopped (%d files installed)\n", files);
    else if (!INST_xfer_given_up.empty())
        std::printf("problem: a file could not be downloaded from any server: %s (%d files installed)\n",
                    HL_escape_controls(INST_xfer_given_up).c_str(), files);   // a name from the catalogue
    else
        std::printf("problem: an archive could not be installed (%d files installed)\n", files);
    return 1;
}

int main(int argc, char** argv)
{
    if (headless_wants_help(argc, argv)) {
        std::fputs(headless_usage_text, stdout);
        return 0;
    }
    APP_connect_layers();
    headless_startup(argc, argv);
    headless_state s;
    s.start = HL_seconds();
    if (const int usage = headless_settings())
        return usage;
    int code = 1;
    if (INST_temp_folder.empty())
        std::printf("problem: no temporary folder: %s\n", FILE_os_dir_problem(os_dir_temp).c_str());
    else if (headless_check_servers(s))
        code = headless_install(s);
    else if (const std::string notice = headless_notice_line(); !notice.empty()) {
        std::printf("%s\n", HL_escape_controls(notice).c_str());   // names from a server
        HL_log << "HEADLESS: " << notice << "\n";
    }
    else if (HL_quit_flag)
        std::printf("problem: the installation was stopped during the server check\n");
    else if (!s.gave_up.empty())
        std::printf("%s\n", HL_escape_controls(s.gave_up).c_str());
    else
        std::printf("problem: the server check did not complete\n");
    HL_log << "HEADLESS: finished with exit code " << code << "\n";
    FILE_os_dir_remove_temp();
    HL_log_close();
    return code;
}
