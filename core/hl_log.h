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

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void write_out(size_t n);   // the first n bytes held, escaped, to the file
    void write_if_full();

    PLAT_append_file file_;   // closed: text is dropped
    std::string held_;        // written, not yet in the file
};

// The log stream: an output stream on the log's buffer.
class HL_log_stream : public std::ostream {
public:
    HL_log_stream() : std::ostream(&buf_) {}
    int open(const std::string& path) { return buf_.open(path); }
    void close() { buf_.close(); }
    bool is_open() const { return buf_.is_open(); }

private:
    HL_log_buffer buf_;
};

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
