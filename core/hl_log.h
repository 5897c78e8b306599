// The application log: one text stream for the whole process, written to
// "Volnair Installer Log.txt" in the program's folder and rewritten at every
// start. Owns `HL_log`; open from start-up until quit closes it. Text written
// while it is closed is lost without error. Every message ends with "\n";
// writers flush after each block of lines. Main thread only. The log escapes
// what it writes (HL_escape_written), so a name or a reason from outside
// never puts a control character into it, and writes at the file's end, so
// a second start that rewrites the file leaves no hole in it.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/plat_files.h"

// The log's buffer: holds written text until a flush or until it is full,
// then writes its whole lines (all of it on a flush) escaped at the end of
// the file.
class HL_log_buffer : public std::streambuf {
public:
    ~HL_log_buffer() override;
    int open(const std::string& path);   // 0 or an errno value
    void close();                        // writes what is held, then closes
    bool is_open() const { return file_.fd >= 0; }
    // Holds `text` as written already: escaped whole by the caller, so the
    // write passes it through as it is.
    void put_escaped(const std::string& text);

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void write_out(size_t n);   // the first n bytes held, escaped, to the file
    void write_if_full();

    PLAT_append_file file_;   // closed: text is dropped
    std::string held_;        // written, not yet in the file
    std::vector<std::pair<size_t, size_t>> escaped_;   // [begin, end) of held_ escaped already, in order
};

// The log stream: an output stream on the log's buffer.
class HL_log_stream : public std::ostream {
public:
    HL_log_stream() : std::ostream(&buf_) {}
    int open(const std::string& path) { return buf_.open(path); }
    void close() { buf_.close(); }
    bool is_open() const { return buf_.is_open(); }
    HL_log_buffer& buffer() { return buf_; }

private:
    HL_log_buffer buf_;
};

// A name or a text from outside as it goes into the log: `HL_log <<
// HL_outside(name)` escapes its line feeds and tabs too, which the log
// otherwise keeps as the program's own layout, so outside text can neither
// break a log line nor indent one. Into any other stream it writes
// HL_escape_controls(text).
struct HL_outside {
    explicit HL_outside(std::string_view t) : text(t) {}
    std::string_view text;
};
std::ostream& operator<<(std::ostream& out, const HL_outside& outside);

// The log stream. Numbers are written in fixed-point notation.
extern HL_log_stream HL_log;

// The build label printed by "--version" and written in the banner.
extern const char* const HL_build_label;

// Opens `HL_log` on `path` for writing (emptied, then written at its end),
// sets the fixed-point flag and clears the error state. Returns 0 or an
// errno value; a failed open leaves the log closed and everything written
// to it lost.
int HL_log_open(const std::string& path);

// Flushes and closes the log; later writes are lost. Safe when closed.
void HL_log_close();

// Writes the four banner lines (build label, compile date and time, the
// notes on the log and the crash report) to `HL_log`.
void HL_log_banner();

// The report's memory line for `total` bytes. The figure is a 32-bit count
// that saturates: 4 GB or more reads "Physical Memory: more than 4 GB.\n".
std::string HL_physical_memory_line(uint64_t total);

// Writes the system report: kernel version, processor type, physical
// memory, one "CPU 0: " line per processor and the root-folder line.
// Flushes the log.
void HL_log_system_report();
