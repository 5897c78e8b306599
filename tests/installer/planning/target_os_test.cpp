/*
 * Checks that the installed program's path is the folder's text with the program name put straight
 * after it, "Volnair.exe" for IBM and "Volnair" otherwise, so the folder must already end in a
 * slash.
 */
#include "installer/planning/target_os.h"

#include <gtest/gtest.h>

namespace {

TEST(TargetOs, ProgramOfTheFinishedInstallation)
{
    const std::string folder = "/home/u/Volnair 9 Demo/";
    const struct {
        INST_os target;
        const char* path;
    } rows[] = {
        {INST_OS_IBM, "/home/u/Volnair 9 Demo/Volnair.exe"},
        {INST_OS_LIN, "/home/u/Volnair 9 Demo/Volnair"},
        {INST_OS_APL, "/home/u/Volnair 9 Demo/Volnair"},
        {INST_OS_ALL, "/home/u/Volnair 9 Demo/Volnair"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(INST_os_program_path(r.target, folder), r.path) << r.target;
    EXPECT_EQ(INST_os_program_path(INST_OS_IBM, "C:\\Demo/Volnair 9 Demo/"), "C:\\Demo/Volnair 9 Demo/Volnair.exe");
}

}  // namespace
