// Program entry of the installer: framework start-up with the command line,
// then (until the later start-up steps exist) a clean end with exit code 0.
#include <string>

#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_quit.h"

int main(int argc, char** argv)
{
    std::string text = CMD_join_arguments(argc, argv);
    char* args[1] = {text.data()};
    HL_startup(1, args);
    HL_quit(1);
    return 0;
}
