// The alert service: message box before the window exists, the pop-up seam,
// test modes, the log block and the fatal endings.
#include "core/hl_alert.h"

#include <cstdio>
#include <cctype>
#include <cstdlib>

#include "core/crash_log.h"
#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_quit.h"
#include "core/hl_utils.h"
#include "platform/plat_utf8.h"
#include "core/memory_log.h"
#include "core/thread_pool.h"
#include "platform/plat_shell.h"

int HL_alert_active = 0;

// The alert service's state.
static struct {
    HL_alert_hooks plug;   // the higher layers' part of the alerts
    std::string cause;     // the system's words for the next alert; "" for none
} hl_alert;

// The message-box text is held in this many bytes, terminator included.
static constexpr size_t hl_box_capacity = 2000;

void HL_alert_set_hooks(const HL_alert_hooks& hooks)
{
    hl_alert.plug = hooks;
}

static bool hl_test_mode()
{
    return CMD_has_option("--fps_test") || CMD_has_option("--qa_script");
}

static void hl_log_lines(const std::string& l1, const std::string& l2, const std::string& l3,
                         const std::string& l4, const std::string& location)
{
    HL_log << l1 << "\n" << l2 << "\n" << l3 << "\n" << l4 << "\n" << location << "\n";
    HL_log.flush();
}

// The system message box: standard error, never waiting for anyone, its
// text escaped as the log escapes it (a name from outside moves no
// terminal's cursor). The noted cause follows the text and is used up.
static void hl_message_box(const std::string& text)
{
    std::fprintf(stderr, "V-System Message\n%s\n", HL_escape_written(text).c_str());
    if (!hl_alert.cause.empty())
        std::fprintf(stderr, "\nCause: %s\n", HL_escape_written(hl_alert.cause).c_str());
    hl_alert.cause.clear();
    std::fflush(stderr);
}

void ZAZIZU_alert(int return_popup, const std::string& line1, const std::string& line2,
                  const std::string& line3, const std::string& line4, int kind,
                  const char* file, int line)
{
    if (THREAD_ready() && !THREAD_is_main()) {
        THREAD_post_report(exce_class(line1, line2, line3, line4, file, line, kind));
        return;
    }
    const std::string location = HL_alert_location(file, line);
    if (kind == t_crash)
        CRASH_append_stack_crawl("stack_crawl.txt");
    if (hl_test_mode()) {
        hl_log_lines(line1, line2, line3, line4, location);
        if (kind == t_quit || kind == t_crash)
            std::exit(HL_exit_abort);
        return;
    }
    const int was_active = HL_alert_active;
    HL_alert_active = 1;
    const bool nested = was_active == 1;
    if (!HL_gui_ready || nested) {
        hl_message_box(HL_alert_box_text(line1, line2, line3, line4));
    } else if (!(line1.empty() && line2.empty() && line3.empty() && line4.empty())) {
        if (hl_alert.plug.popup)
            hl_alert.plug.popup(return_popup, line1, line2, line3, line4, kind, location);
    }
    const bool fatal = kind == t_quit || kind == t_crash || nested;
    if (kind == t_info || fatal) {
        if (fatal)
            MEM_dump_log("ZAZIZU_alert (with code t_crash or t_quit)");
        HL_log << "\n";
        hl_log_lines(line1, line2, line3, line4, location);
    }
    if (fatal) {
        HL_quit(0);
        HL_quit_flag = 1;
        if (kind == t_crash || nested)
            HL_abort(HL_exit_abort);
        std::exit(HL_exit_abort);   // a failure: every script that started us must see it
    }
    HL_alert_active = 0;
}

void HL_alert_set_cause(const std::string& cause)
{
    hl_alert.cause = cause;
}

std::string HL_alert_location(const char* file, int line)
{
    return "(" + std::string(file ? file : "") + " line " + HL_int_to_text(line) + ")";
}

std::string HL_alert_box_text(const std::string& line1, const std::string& line2,
                              const std::string& line3, const std::string& line4)
{
    std::string text = line1 + "\n\n" + line2 + "\n\n" + line3 + "\n\n" + line4;
    if (text.size() >= hl_box_capacity) {
        const char* b = text.data();   // never split a UTF-8 character
        text.resize(static_cast<size_t>(PLAT_utf8_char_start(b, b + hl_box_capacity - 1, b + text.size()) - b));
    }
    return text;
}

char HL_digit_char(int value)
{
    return value >= 0 && value <= 9 ? char('0' + value) : '0';
}

bool HL_shell_target_ok(const std::string& target)
{
    if (target.empty() || target[0] == '-')
        return false;
    for (unsigned char c : target)
        if (c < 0x20 || c == 0x7f)
            return false;
    // Whatever stands before a first ":" that comes before any "/" is taken
    // for a scheme, a single letter too: there are no drive letters here,
    // and the opener reads "c:" as a scheme.
    size_t colon = target.find(':');
    size_t slash = target.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash) && colon > 0) {
        std::string scheme;
        for (size_t i = 0; i < colon; ++i)
            scheme += char(std::tolower(static_cast<unsigned char>(target[i])));
        return (scheme == "http" || scheme == "https") && target.compare(colon, 3, "://") == 0;
    }
    return true;
}

void HL_shell_open(const std::string& target)
{
    if (!HL_shell_target_ok(target)) {
        HL_log << "ALERT: refused to open \"" << target << "\".\n";
        return;
    }
    PLAT_shell_open(target);
}

void HL_apply_language()
{
    if (hl_alert.plug.apply_language)
        hl_alert.plug.apply_language();
}
