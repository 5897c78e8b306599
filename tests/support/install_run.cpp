#include "tests/support/install_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

const char* const INSTALL_HOSTS[3] = {"m1.volnair-test.example", "m2.volnair-test.example",
                                      "m3.volnair-test.example"};

static int install_wait(int pid)
{
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool install_make_release(const std::string& root, int files, int kb)
{
    const std::string hosts = std::string(INSTALL_HOSTS[0]) + "," + INSTALL_HOSTS[1] + "," + INSTALL_HOSTS[2];
    const int pid = mirror_spawn({std::string(VOL_BINARY_DIR) + "/make-release", root, "--files",
                                  std::to_string(files), "--kb", std::to_string(kb), "--hosts", hosts,
                                  "--per-host"}, nullptr, nullptr);
    return install_wait(pid) == 0;
}

std::string install_release_folder(const std::string& root, const char* host)
{
    return root + "/" + host + "/mirror/Volnair9Demo/";
}

install_run_result install_run_headless(const std::string& work, const std::vector<std::string>& args)
{
    install_run_result r;
    const std::string bin = work + "/bin/";
    fs::create_directories(bin);
    fs::copy_file(std::string(VOL_BINARY_DIR) + "/headless-install", bin + "headless-install",
                  fs::copy_options::overwrite_existing);
    for (const char* d : {"home", "data", "tmp"})
        fs::create_directories(work + "/" + d);
    setenv("HOME", (work + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (work + "/data").c_str(), 1);
    setenv("TMPDIR", (work + "/tmp").c_str(), 1);
    std::vector<std::string> argv = {bin + "headless-install"};
    argv.insert(argv.end(), args.begin(), args.end());
    int out = -1;
    const int pid = mirror_spawn(argv, nullptr, &out);
    for (std::string line = mirror_read_line(out, 120000); !line.empty(); line = mirror_read_line(out, 120000))
        r.lines.push_back(line);
    close(out);
    r.exit_code = install_wait(pid);
    r.log = install_read_file(bin + "Volnair Installer Log.txt");
    return r;
}
