// Desktop opener started as a free helper.
#include "platform/plat_shell.h"

#include "platform/plat_spawn.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>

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
    int pid = -1;
    // A name with a "/" is taken as the path itself, any other is looked up on PATH.
    const int err = PLAT_spawn_free({PLAT_opener(), target}, false, &pid);
    if (err == 0)
        plat_openers.push_back(pid);
    return err;
}
