// The target system: the operating system whose files an installation
// fetches, numbered as "--os", the preferences' choice and the directory
// file's OS codes number it, and the program that a finished installation
// starts on it. Holds no state; INST_target_os (inst_settings) is the
// current target.
#pragma once

#include <string>

// The targets; the preferences' list "Macintosh-Windows-Linux" shows entry
// target - 1, so ALL, which only "--os" sets, has no entry there.
enum INST_os : int {
    INST_OS_ALL = 0,   // every system: every version is wanted
    INST_OS_APL = 1,
    INST_OS_IBM = 2,
    INST_OS_LIN = 3,
};

// The system this program runs on: the target until "--os" or the
// preferences name another, and the answer for a name "--os" does not know.
inline constexpr INST_os INST_OS_DEFAULT = INST_OS_LIN;

// OS codes of the directory file (0..INST_OS_CODE_LAST, file_table.h) beyond
// the targets' own: 4 and 5 are wanted by INST_OS_ALL only, 6 also by
// INST_OS_LIN.
inline constexpr int INST_OS_CODE_LIN_TOO = 6;

// The simulator program in `install_folder` (which ends in "/") that the
// launch starts for `target`: "Volnair.exe" for IBM, "Volnair" for the others.
std::string INST_os_program_path(int target, const std::string& install_folder);
