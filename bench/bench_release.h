// The install benchmarks' sample release: make-release's files for a list
// of mirror hosts (each host its own copy), served by a private nginx, which
// the programs reach as their proxy. Made in the constructor, removed with
// its folder at the end. Also one headless-install run over it and what a
// process's run cost.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/install_run.h"
#include "tests/support/nginx.h"

// The four mirror hosts of the install benchmarks.
inline const char* const BENCH_HOSTS = "h1.bench.example,h2.bench.example,h3.bench.example,h4.bench.example";

// One process's cost.
struct bench_cost {
    double wall = 0, cpu = 0, rss_mb = 0;
    int code = -1;
    std::string last_line;   // the tool's last output line
    // headless-install's seconds from its start to the first and to the
    // last change of the bytes below its destination.
    double dest_first_s = 0, dest_settled_s = 0;
    bench_cost& operator+=(const bench_cost& o)
    {
        wall += o.wall;
        cpu += o.cpu;
        rss_mb = std::max(rss_mb, o.rss_mb);
        code = code == 0 ? o.code : code;
        return *this;
    }
};

struct bench_release {
    MirrorTempDir dir;
    std::unique_ptr<NginxServer> nginx;
    std::vector<std::string> archives;   // server paths of every archive of the release
    std::vector<std::string> hosts;

    // `files` files of `kb` KiB for the hosts of `hosts_csv` ("a,b,c");
    // `location` holds nginx directives for every path.
    bench_release(int files, int kb, const std::string& hosts_csv, const std::string& location = "")
    {
        namespace fs = std::filesystem;
        const int pid = mirror_spawn({std::string(VOL_BINARY_DIR) + "/make-release", dir.path() + "/root",
                                      "--files", std::to_string(files), "--kb", std::to_string(kb),
                                      "--hosts", hosts_csv, "--per-host"}, nullptr, nullptr);
        int status = 0;
        waitpid(pid, &status, 0);
        for (size_t a = 0, b; a <= hosts_csv.size(); a = b + 1) {
            b = hosts_csv.find(',', a);
            if (b == std::string::npos)
                b = hosts_csv.size();
            hosts.push_back(hosts_csv.substr(a, b - a));
        }
        const std::string base = install_release_folder(dir.path() + "/root", hosts[0].c_str());
        for (const auto& e : fs::recursive_directory_iterator(base))
            if (e.path().extension() == ".zip" && e.path().filename() != "directory.txt.zip")
                archives.push_back("/mirror/Volnair9Demo/" + fs::relative(e.path(), base).string());
        nginx = std::make_unique<NginxServer>(dir.path() + "/root", location);
    }
    std::string proxy() const { return "127.0.0.1:" + std::to_string(nginx->port()); }
    // The program options that make the server at proxy() its proxy.
    std::vector<std::string> proxy_args() const
    {
        return {"--pref:_proxy_host=127.0.0.1", "--pref:_proxy_port_int=" + std::to_string(nginx->port())};
    }
};

// headless-install from a private copy, HOME and TMPDIR inside `work`
// (emptied first), installing into <work>/inst/ from all the release's
// mirrors, or from the first host alone when `servers` is 1; through
// `proxy` (program options) when given, else the release's nginx.
inline bench_cost bench_headless(const bench_release& r, const std::string& work, int servers,
                                 const std::vector<std::string>& proxy = {})
{
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::vector<std::string> args = proxy.empty() ? r.proxy_args() : proxy;
    args.insert(args.end(), {"--os=LIN", "--dest=" + work + "/inst/"});
    if (servers == 1)
        args.push_back("--server=" + r.hosts[0] + "/mirror/");
    bench_cost c;
    const auto t0 = std::chrono::steady_clock::now();
    const install_run_result res = install_run_headless(work, args);
    c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.code = res.exit_code;
    c.last_line = res.lines.empty() ? "" : res.lines.back();
    c.cpu = res.cpu_s;
    c.rss_mb = res.rss_mb;
    c.dest_first_s = res.dest_first_s;
    c.dest_settled_s = res.dest_settled_s;
    return c;
}
