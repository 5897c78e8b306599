// Command-line options: the one global option map `CMD_options`, filled once
// at start-up (`CMD_parse_arguments` from the program's arguments, or
// `CMD_parse_command_line` from one command-line text) and read-only
// afterwards. Names are the options as typed (dashes included,
// case-sensitive); the value is the text after the first "=", empty without
// one. The parse echoes every option
// to the log and carries out "--cmnds", "--version", "-h" and "--help",
// which print to standard output and end the process with exit code 0.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

using CMD_option_map = std::map<std::string, std::string>;

// The options of this run; empty before the parse.
extern CMD_option_map CMD_options;

// Fills `CMD_options` from the arguments after the program's name, each
// argument one option whole (blanks belong to its name or value), echoes
// each option (and each option given twice) to `HL_log`, then runs
// `CMD_builtin_options`, which may exit.
void CMD_parse_arguments(int argc, char** argv);

// Fills `map` from `arguments`, one option each, and writes the echo lines
// to `log`; no built-in action. An argument whose name is empty ("" or
// "=x") is dropped. The parse step of `CMD_parse_arguments`.
void CMD_parse_arguments_into(const std::vector<std::string>& arguments, CMD_option_map& map, std::ostream& log);

// Fills `CMD_options` from `text`, echoes each option (and each option given
// twice) to `HL_log`, then runs `CMD_builtin_options`, which may exit.
void CMD_parse_command_line(const char* text);

// Fills `map` from `text` and writes the echo lines to `log`; no built-in
// action. The parse step of `CMD_parse_command_line`.
void CMD_parse_into(const char* text, CMD_option_map& map, std::ostream& log);

// True when the exact name was given.
bool CMD_has_option(const char* name);

// A copy of the option's value; empty when absent or given without "=".
std::string CMD_option_value(const char* name);

// What the built-in options of `map` print: returns true and sets `out` to
// the text when one of "--cmnds", "--version", "-h", "--help" is present
// (in that order of precedence), else false.
bool CMD_builtin_output(const CMD_option_map& map, std::string& out);

// Prints the built-in option's text to standard output and exits with code
// 0 when one is present in `CMD_options`; otherwise returns.
void CMD_builtin_options();

// The "--dref:" pass: "--dref:<ref>" options have no effect.
void CMD_apply_dref_options();

// The usage text of "-h" and "--help", byte for byte.
extern const char* const CMD_usage_text;
