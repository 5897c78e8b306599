// Desktop opener spawned through posix_spawnp.
#include "platform/plat_shell.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

// Openers started and not yet reaped (main thread only).
static std::vector<pid_t> plat_openers;

static void plat_reap_openers()
{
    for (size_t i = 0; i < plat_openers.size();) {
        if (waitpid(plat_openers[i], nullptr, WNOHANG) != 0) {
            plat_openers[i] = plat_openers.back();
            plat_openers.pop_back();
        } else {
            ++i;
        }
    }
}

std::string PLAT_opener()
{
    const char* named = std::getenv("VOLNAIR_OPENER");
    return named && *named ? named : "xdg-open";
}

int PLAT_shell_open(const std::string& target)
{
    plat_reap_openers();
    std::string program = PLAT_opener();
    std::string arg = target;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // A name with a "/" is taken as the path itself, any other is looked up on PATH.
    int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (err == 0)
        plat_openers.push_back(pid);
    return err;
}
