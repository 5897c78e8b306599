// Download speed of HTTP_poll_download against curl, both through a private
// nginx on loopback as proxy, in the same run:
//   big file     one file (256 MiB; 4 MiB under VOL_BENCH_SMOKE) polled in a loop
//                against "curl -s -o" of the same file; goal: >= 0.8 of curl
//   many files   2,000 files of 8 KiB (40 under smoke) on one kept-alive
//                connection against one curl process fetching the same list
//   idle poll    CPU time of a call when nothing arrives (a silent peer)
// The ratios are printed after the benchmark table.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/http.h"
#include "graphics/frame_clock.h"
#include "installer/app/app_startup.h"
#include "tests/support/mirror.h"
#include "tests/support/nginx.h"

namespace {

// State shared by the whole program: main fills in the sizes and the server before the benchmarks
// run, each download benchmark leaves its best time here, and main turns those into the closing
// ratios.
struct Setup {
    bool smoke = false;
    size_t big_size = 0;
    int file_count = 0;
    MirrorTempDir root, out;
    // Not owned: it points at a local of main, which is destroyed before this static object and
    // the folders it holds.
    NginxServer* nginx = nullptr;
    std::string curl_list;   // curl config: one url and output per file
    // 1e30 means "not measured"; main prints a ratio only when both of its times have dropped
    // below it.
    double best_client_big = 1e30, best_curl_big = 1e30;     // seconds
    double best_client_many = 1e30, best_curl_many = 1e30;
} setup;

const char* const kHost = "files.example";

std::string file_path(int i)
{
    return "/many/f" + std::to_string(i) + ".bin";
}

// Needs the sizes in `setup`, and runs before nginx starts on the root folder. Files lie in a
// folder named after the host.
void make_release()
{
    std::string big(setup.big_size, '\0');
    // The product is 64 bits wide and the cast keeps bits 13 to 20 of it, so neighbouring bytes
    // differ: i = 0 gives 0x00, i = 1 gives 0xBB, i = 2 gives 0x77.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char((i * 2654435761u) >> 13);
    setup.root.write(std::string(kHost) + "/big.bin", big);
    std::string small(8192, 'k');
    for (int i = 0; i < setup.file_count; ++i) {
        setup.root.write(std::string(kHost) + file_path(i), small);
        // curl pairs each url with the output that follows it. All outputs name one file, as the
        // client's many-file run also writes to a single local path.
        setup.curl_list += "url = \"http://" + std::string(kHost) + file_path(i) + "\"\n";
        setup.curl_list += "output = \"" + setup.out.path() + "/curl_many.bin\"\n";
    }
    setup.out.write("curl_list.txt", setup.curl_list);
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The reset comes first so that it cannot undo the proxy settings made after it. Callers run this
// before taking their start time, and once per pass, not per file, so a connection can be reused
// between files.
void point_client()
{
    HTTP_reset_client();
    HTTP_client.proxy_host = "127.0.0.1";
    HTTP_client.proxy_port = setup.nginx->port();
    FRAME_set_now(0);
}

bool client_fetch(const std::string& path, const std::string& local)
{
    HTTP_result r;
    // Polls without sleeping, so waiting costs a full core but adds no delay to the measured time.
    while ((r = HTTP_poll_download(3, kHost, path, local, HTTP_no_body_limit)) == HTTP_running) {
    }
    return r == HTTP_done;
}

std::string proxy_arg()
{
    return "127.0.0.1:" + std::to_string(setup.nginx->port());
}

void BM_ClientBigFile(benchmark::State& st)
{
    const std::string local = setup.out.path() + "/client_big.bin";
    for (auto _ : st) {
        point_client();
        auto t0 = std::chrono::steady_clock::now();
        if (!client_fetch("/big.bin", local))
            st.SkipWithError("download failed");
        // The minimum over the repetitions is kept, as the run least disturbed by other load.
        setup.best_client_big = std::min(setup.best_client_big, seconds_since(t0));
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(setup.big_size));
}

void BM_CurlBigFile(benchmark::State& st)
{
    const std::string local = setup.out.path() + "/curl_big.bin";
    for (auto _ : st) {
        // Unlike the client's time, curl's includes starting a process, a cost that weighs more
        // the smaller the download.
        auto t0 = std::chrono::steady_clock::now();
        if (mirror_run({"curl", "-s", "-x", proxy_arg(), "-o", local,
                        "http://" + std::string(kHost) + "/big.bin"}) != 0)
            st.SkipWithError("curl failed");
        setup.best_curl_big = std::min(setup.best_curl_big, seconds_since(t0));
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(setup.big_size));
}

void BM_ClientManyFiles(benchmark::State& st)
{
    const std::string local = setup.out.path() + "/client_many.bin";
    std::vector<std::string> paths;
    // Built ahead so that putting the paths together is not timed.
    for (int i = 0; i < setup.file_count; ++i)
        paths.push_back(file_path(i));
    for (auto _ : st) {
        point_client();
        auto t0 = std::chrono::steady_clock::now();
        for (const std::string& p : paths)
            if (!client_fetch(p, local)) {
                st.SkipWithError("download failed");
                break;
            }
        setup.best_client_many = std::min(setup.best_client_many, seconds_since(t0));
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * setup.file_count);
}

void BM_CurlManyFiles(benchmark::State& st)
{
    const std::string list = setup.out.path() + "/curl_list.txt";
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        if (mirror_run({"curl", "-s", "-x", proxy_arg(), "-K", list}) != 0)
            st.SkipWithError("curl failed");
        setup.best_curl_many = std::min(setup.best_curl_many, seconds_since(t0));
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * setup.file_count);
}

// A listening socket completes the connect but never answers, so every
// call after the request has gone out finds nothing to do.
void BM_IdlePoll(benchmark::State& st)
{
    const uint16_t port = mirror_free_port();
    PCNXSocket silent(port, true);
    // Set up by hand rather than with point_client, which would aim the client at nginx instead of
    // the silent socket.
    HTTP_reset_client();
    HTTP_client.proxy_host = "127.0.0.1";
    HTTP_client.proxy_port = port;
    FRAME_set_now(0);
    const std::string server = kHost, path = "/a/rather/long/path/to/a/file/nobody/sends.zip";
    const std::string local = setup.out.path() + "/never.bin";
    HTTP_poll_download(3, server, path, local, HTTP_no_body_limit);   // looks up, opens, queues
    // Polls until the request is out and the connection waits for headers. The count limit keeps a
    // connection that never gets there from hanging the program, and the null test covers one that
    // has been dropped.
    for (int i = 0; i < 100000 && HTTP_client.connections[3] &&
                    HTTP_client.connections[3]->GetStat() != HTTP_stat_headers;
         ++i)
        HTTP_poll_download(3, server, path, local, HTTP_no_body_limit);
    // Without this check the loop below could time connecting or failing calls instead of idle
    // ones.
    if (!HTTP_client.connections[3] || HTTP_client.connections[3]->GetStat() != HTTP_stat_headers)
        st.SkipWithError("the request did not go out");
    for (auto _ : st)
        benchmark::DoNotOptimize(HTTP_poll_download(3, server, path, local, HTTP_no_body_limit));
    // Done while `silent` still exists, so the client does not keep this proxy beyond the
    // benchmark.
    HTTP_reset_client();
}

}  // namespace

int main(int argc, char** argv)
{
    APP_connect_layers();
    const char* smoke = std::getenv("VOL_BENCH_SMOKE");
    // Unset, empty and exactly "0" select the full sizes; other text, even "00", selects smoke.
    setup.smoke = smoke && *smoke && std::string(smoke) != "0";
    setup.big_size = setup.smoke ? (4u << 20) : (256u << 20);
    setup.file_count = setup.smoke ? 40 : 2000;
    if (!NginxServer::available()) {
        std::fprintf(stderr, "http_bench: nginx is not installed; nothing measured\n");
        // A machine without nginx counts as nothing to measure, not as a failure; an nginx that
        // fails to start returns 1.
        return 0;
    }
    make_release();
    NginxServer nginx(setup.root.path());
    if (!nginx.ok()) {
        std::fprintf(stderr, "http_bench: nginx did not start:\n%s\n", nginx.error_log().c_str());
        return 1;
    }
    setup.nginx = &nginx;
    const int reps = setup.smoke ? 1 : 3;
    // Wall time is needed because curl works in a child process, whose CPU time is not this
    // process's. The fixed count stops the library from choosing its own number of repetitions.
    benchmark::RegisterBenchmark("ClientBigFile", BM_ClientBigFile)->Iterations(reps)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CurlBigFile", BM_CurlBigFile)->Iterations(reps)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ClientManyFiles", BM_ClientManyFiles)->Iterations(reps)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CurlManyFiles", BM_CurlManyFiles)->Iterations(reps)->UseRealTime()->Unit(benchmark::kMillisecond);
    // No real time here: the CPU time per call is the figure wanted.
    auto* idle = benchmark::RegisterBenchmark("IdlePoll", BM_IdlePoll);
    if (setup.smoke)
        idle->Iterations(1000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave one side unmeasured. Both move the same bytes, so the
    // throughput ratio is the inverse of the times: curl 0.40 s and client 0.50 s give 0.80.
    if (setup.best_client_big < 1e30 && setup.best_curl_big < 1e30)
        std::printf("big file: client/curl throughput ratio %.2f (goal >= 0.8)\n",
                    setup.best_curl_big / setup.best_client_big);
    if (setup.best_client_many < 1e30 && setup.best_curl_many < 1e30)
        std::printf("many files: client/curl request-rate ratio %.2f (goal >= 0.8)\n",
                    setup.best_curl_many / setup.best_client_many);
    // A missed goal shows only in the printed ratio, not in the exit code.
    return 0;
}
