// Desktop opener spawned through posix_spawnp.
#include "platform/plat_shell.h"

#include <cerrno>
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

int PLAT_shell_open(const std::string& target)
{
    plat_reap_openers();
    std::string program = "xdg-open";
    std::string arg = target;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (err == 0)
        plat_openers.push_back(pid);
    return err;
}
