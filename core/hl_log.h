// The application log: one text stream for the whole process, written to
// "Volnair Installer Log.txt" in the program's folder and rewritten at every
// start. Owns `HL_log`; open from start-up until quit closes it. Text written
// while it is closed is lost without error. Every message ends with "\n";
// writers flush after each block of lines. Main thread only.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// The log stream. Numbers are written in fixed-point notation.
extern std::ofstream HL_log;

// The build label printed by "--version" and written in the banner.
extern const char* const HL_build_label;

// Opens `HL_log` on `path` for writing (truncating), sets the fixed-point
// flag and clears the error state. Returns 0 or an errno value; a failed
// open leaves the log closed and everything written to it lost.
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
