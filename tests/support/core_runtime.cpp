// Helpers of the core runtime's tests.
#include "tests/support/core_runtime.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "core/hl_log.h"

// A TMPDIR that is set but empty counts as unset; otherwise the folders would land in the root.
std::string core_temp_base()
{
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

core_temp_dir::core_temp_dir()
{
    // mkdtemp overwrites the X's in place, so it needs this writable string; the "/" is added only
    // once the name is final.
    std::string pattern = core_temp_base() + "/vol-core-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    path = pattern + "/";
}

core_temp_dir::~core_temp_dir()
{
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

core_in_temp_folder::core_in_temp_folder()
{
    char buf[4096];
    if (!getcwd(buf, sizeof buf) || chdir(dir.path.c_str()) != 0)
        std::abort();
    old = buf;
}

core_in_temp_folder::~core_in_temp_folder()
{
    // This body runs before the member `dir` is destroyed, so the process has left the folder by
    // the time it is removed.
    if (chdir(old.c_str()) != 0)
        std::abort();
}

std::string core_read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int core_count(const std::string& text, const std::string& needle)
{
    int n = 0;
    // Stepping by one counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// `dir` is declared before `file`, so its path exists when the log's name is built from it.
core_log_capture::core_log_capture() : file(dir.path + "log.txt")
{
    HL_log_open(file);
}

core_log_capture::~core_log_capture()
{
    // The log is closed before `dir` goes and takes the file with it.
    HL_log_close();
}

std::string core_log_capture::text()
{
    // Without the flush, lines still in the stream's buffer would be absent from the file.
    HL_log.flush();
    return core_read_file(file);
}

core_env_scope::core_env_scope(const std::vector<std::pair<std::string, std::string>>& values)
{
    for (const auto& [name, value] : values) {
        // The old value must be copied before setenv, which may invalidate the pointer getenv
        // returned. A null pointer tells an unset variable from an empty one.
        const char* old = std::getenv(name.c_str());
        saved.push_back({name, old ? old : "", old != nullptr});
        setenv(name.c_str(), value.c_str(), 1);
    }
}

core_env_scope::~core_env_scope()
{
    for (const saved_var& v : saved) {
        if (v.was_set)
            setenv(v.name.c_str(), v.value.c_str(), 1);
        else
            unsetenv(v.name.c_str());
    }
}

core_child_end core_run_child(const std::string& folder, const std::function<void()>& body)
{
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // _exit leaves without running exit handlers or flushing streams; 99 marks a folder that
        // could not be entered.
        if (chdir(folder.c_str()) != 0)
            _exit(99);
        body();
        std::exit(0);
    }
    core_child_end end;
    int status = 0;
    // When the fork or the wait fails, the defaults go back: neither exited nor signaled.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return end;
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : -1;
    end.signaled = WIFSIGNALED(status);
    end.signal = end.signaled ? WTERMSIG(status) : 0;
    return end;
}
