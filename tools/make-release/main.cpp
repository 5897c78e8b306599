// make-release: writes a sample release of the simulator demo for tests,
// benchmarks and the demo. Under the output folder:
//   serverlist9.txt                       the server list naming the mirrors
//   tree/<path>                           every file of the release, as installed
//   <list path>/<release>/<path>.zip      one zip archive per file (bare name inside)
//   <list path>/<release>/directory.txt   the catalogue, true sizes and MD5s
//   <list path>/<release>/directory.txt.zip
// With --catalogue-only only directory.txt is written (for large benchmarks).
// With --per-host the list goes to <list host>/serverlist9.txt and each
// mirror host gets its own copy of the release under <host>/.
// The Linux program is a small shell script, stored with the execute bits
// of a file made on Unix; when VOLNAIR_SAMPLE_STARTED names a file, each
// start appends a line with its arguments there.
#include <minizip/zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_compress.h"
#include "installer/planning/target_os.h"
#include "installer/servers/maker_site.h"

namespace fs = std::filesystem;

// What the command line asks for.
struct release_options {
    std::string out;                         // output folder
    int files = 20;                          // ordinary data files besides the fixed set
    int kb = 4;                              // size of each data file in kilobytes
    std::vector<std::string> hosts = {"mirror1.volnair-demo.example", "mirror2.volnair-demo.example",
                                      "mirror3.volnair-demo.example"};
    std::string list_path = "/mirror/";      // server folder line of every SERVER record
    std::string release = "Volnair9Demo";    // FINAL release folder
    std::string beta = "Volnair9Demo";       // BETA release folder
    bool catalogue_only = false;             // write directory.txt alone
    bool per_host = false;                   // one document root per host name (the test mirror's layout)
    std::string list_host = INST_list_host;   // host of serverlist9.txt with --per-host
};

// One catalogue line: a version of a file.
struct release_version {
    int os = 0;            // operating-system code
    std::string sig;       // MD5 hex, or "GONE"; empty: compute from the content
    bool write = true;     // the newest real version: written into tree/ and zipped
};

struct release_file {
    std::string folder;                     // DIR text, ends in "/"
    std::string name;                       // FILE tail
    std::vector<release_version> versions;  // oldest first
    std::string content;                    // bytes of the newest real version
    unsigned mode = 0;                      // Unix mode bits of the archive entry; 0: none stored
};

static const char* const release_top = "Volnair 9 Demo/";

// The server list's file name: its path on the list host without the "/".
static const std::string release_list_name = std::string(INST_server_list_path).substr(1);

// Deterministic content of about `bytes` bytes: text lines with a noisy tail,
// so archives compress but not to nothing.
static std::string release_content(const std::string& label, size_t bytes)
{
    std::string out;
    out.reserve(bytes + 64);
    uint32_t seed = 2166136261u;
    for (char c : label)
        seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
    int line = 0;
    while (out.size() < bytes) {
        out += label + " line " + std::to_string(line++) + " ";
        for (int i = 0; i < 24; ++i) {
            seed = seed * 1664525u + 1013904223u;
            out += static_cast<char>('a' + (seed >> 24) % 26);
        }
        out += '\n';
    }
    out.resize(bytes);
    return out;
}

static int release_write_file(const fs::path& path, const std::string& data)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    return out ? 0 : 1;
}

// A zip archive at `zip_path` holding `data` under `entry`. With `mode` the
// entry is marked as made on Unix with those mode bits; without, it carries
// no mode, as an archive made elsewhere. Returns 0 or 1.
static int release_write_zip(const fs::path& zip_path, const std::string& entry, const std::string& data,
                             unsigned mode = 0)
{
    fs::create_directories(zip_path.parent_path());
    zipFile zf = zipOpen64(zip_path.string().c_str(), APPEND_STATUS_CREATE);
    if (zf == nullptr)
        return 1;
    zip_fileinfo info{};
    info.tmz_date.tm_mday = 1;
    info.tmz_date.tm_year = 2026;
    info.external_fa = static_cast<uLong>(mode ? 0100000 | mode : 0) << 16;
    const uLong made_by = mode ? 3 << 8 : 0;   // the high byte names the system: 3 is Unix
    int err = zipOpenNewFileInZip4_64(zf, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                      nullptr, 0, made_by, 0, 0);
    if (err == ZIP_OK)
        err = zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
    if (err == ZIP_OK)
        err = zipCloseFileInZip(zf);
    const int closed = zipClose(zf, nullptr);
    return (err == ZIP_OK && closed == ZIP_OK) ? 0 : 1;
}

static int64_t release_kb(uint64_t bytes) { return static_cast<int64_t>((bytes + 1023) / 1024); }

static void release_add(std::vector<release_file>& files, const std::string& folder, const std::string& name,
                        std::vector<release_version> versions, size_t bytes)
{
    release_file f{folder, name, std::move(versions), {}};
    f.content = release_content(folder + name, bytes);
    files.push_back(std::move(f));
}

// The Linux program: a script that reports its start, then `bytes` of
// filler the shell never reads (it stops at "exit").
static std::string release_linux_program(size_t bytes)
{
    return "#!/bin/sh\n"
           "if [ -n \"$VOLNAIR_SAMPLE_STARTED\" ]; then echo \"started $*\" >> \"$VOLNAIR_SAMPLE_STARTED\"; fi\n"
           "exit 0\n" +
           release_content("linux program", bytes);
}

// The fixed files: executables for several systems, a file with an older
// version, a removed file, a folder with a blank, a few scenery tiles.
static std::vector<release_file> release_fixed_files()
{
    const std::string top = release_top;
    std::vector<release_file> files;
    release_add(files, top, "Volnair.exe", {{2, "", true}}, 6000);
    release_file linux_program{top, INST_os_program_path(INST_OS_LIN, ""), {{3, "", true}}, release_linux_program(5000),
                               0755};
    files.push_back(std::move(linux_program));
    release_add(files, top + "Volnair.app/Contents/MacOS/", "Volnair", {{1, "", true}}, 5500);
    release_add(files, top + "Resources/plugins/", "linux_only.xpl", {{6, "", true}}, 1500);
    release_add(files, top + "Resources/", "settings.txt",
                {{0, "0123456789abcdef0123456789abcdef", false}, {0, "", true}}, 900);
    release_add(files, top + "Resources/", "old_manual.txt",
                {{0, "fedcba9876543210fedcba9876543210", false}, {0, "GONE", false}}, 0);
    release_add(files, top + "Aircraft/Demo Plane/", "Demo Plane.acf", {{0, "", true}}, 3000);
    release_add(files, top + "Global Scenery/", "+40-120.vsf", {{0, "", true}}, 2500);
    release_add(files, top + "Global Scenery/", "+50+010.vsf", {{0, "", true}}, 2500);
    release_add(files, top + "Global Scenery/", "-30+150.vsf", {{0, "", true}}, 2500);
    return files;
}

static std::string release_data_folder(int i)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%sResources/data/%03d/", release_top, i / 100);
    return buf;
}

static std::string release_data_name(int i)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "file_%06d.dat", i);
    return buf;
}

// Writes the archive (and the tree copy) of a file's newest real version and
// fills the signatures and sizes of its lines into `lines`.
static int release_emit(const release_options& o, const fs::path& root, const release_file& f, std::string& lines)
{
    const std::string path = f.folder + f.name;
    const std::string md5 = FILE_md5_of_bytes(f.content);
    int64_t kb_download = release_kb(f.content.size());
    if (!o.catalogue_only) {
        const bool has_real = !f.versions.empty() && f.versions.back().write;
        if (has_real) {
            const fs::path zip = root / (path + ".zip");
            const fs::path copy = fs::path(o.out) / "tree" / path;
            if (release_write_file(copy, f.content) != 0 || release_write_zip(zip, f.name, f.content, f.mode) != 0) {
                std::cerr << "make-release: cannot write " << zip << "\n";
                return 1;
            }
            if (f.mode)
                fs::permissions(copy, static_cast<fs::perms>(f.mode));
            kb_download = release_kb(fs::file_size(zip));
        }
    }
    for (const release_version& v : f.versions) {
        const std::string sig = v.sig.empty() ? md5 : v.sig;
        const bool gone = sig == "GONE";
        lines += "FILE F " + std::to_string(v.os) + " 0 " + std::to_string(gone ? 0 : kb_download) + " " +
                 std::to_string(gone ? 0 : release_kb(f.content.size())) + " " + sig + " " + f.name + "\n";
    }
    return 0;
}

static std::string release_server_list(const release_options& o)
{
    std::string s = "I\n820\nSERVERS\n\n";
    s += "BETA " + o.beta + "\n";
    s += "FINAL " + o.release + "\n";
    s += "INS_VERSION 20603 2.06r1 " + INST_site_page(o.list_host, "/demo.html") + "\n\n";
    for (size_t i = 0; i < o.hosts.size(); ++i)
        s += "SERVER " + o.hosts[i] + "\n" + o.list_path + "\nmirror " + std::to_string(i + 1) + "\n\n";
    s += "ENDOFLIST\n";
    return s;
}

static int release_write(const release_options& o)
{
    std::string rel_dir = o.list_path;
    while (!rel_dir.empty() && rel_dir.front() == '/')
        rel_dir.erase(0, 1);
    const fs::path top = o.per_host ? fs::path(o.out) / o.hosts.front() : fs::path(o.out);
    const fs::path root = top / rel_dir / o.release;
    fs::create_directories(root);

    std::string catalogue = "I\n900\nINSTALLER\n\nDISK 1\n";
    std::string folder;
    auto emit = [&](const release_file& f) {
        if (f.folder != folder) {
            folder = f.folder;
            catalogue += "DIR " + folder + "\n";
        }
        return release_emit(o, root, f, catalogue);
    };
    for (const release_file& f : release_fixed_files())
        if (emit(f) != 0)
            return 1;
    const size_t bytes = static_cast<size_t>(o.kb) * 1024;
    for (int i = 0; i < o.files; ++i) {
        release_file f{release_data_folder(i), release_data_name(i), {{0, "", true}}, {}};
        f.content = release_content(f.folder + f.name, bytes);
        if (emit(f) != 0)
            return 1;
    }
    if (release_write_file(root / "directory.txt", catalogue) != 0)
        return 1;
    if (o.catalogue_only)
        return 0;
    if (release_write_zip(root / "directory.txt.zip", "directory.txt", catalogue) != 0)
        return 1;
    if (!o.per_host)
        return release_write_file(fs::path(o.out) / release_list_name, release_server_list(o));
    for (size_t i = 1; i < o.hosts.size(); ++i) {
        const fs::path copy = fs::path(o.out) / o.hosts[i] / rel_dir;
        fs::create_directories(copy);
        fs::copy(top / rel_dir, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    return release_write_file(fs::path(o.out) / o.list_host / release_list_name, release_server_list(o));
}

static void release_usage()
{
    std::cerr << "usage: make-release OUT [--files N] [--kb K] [--hosts h1,h2,...] [--list-path /p/]\n"
                 "                    [--release NAME] [--beta NAME] [--catalogue-only]\n"
                 "                    [--per-host [--list-host HOST]]\n";
}

static std::vector<std::string> release_split(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            out.push_back(item);
    return out;
}

// Parses the command line into `o`; false on a bad argument.
static bool release_parse(int argc, char** argv, release_options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--catalogue-only")
            o.catalogue_only = true;
        else if (a == "--per-host")
            o.per_host = true;
        else if (a == "--list-host" && has_value)
            o.list_host = argv[++i];
        else if (a == "--files" && has_value)
            o.files = std::atoi(argv[++i]);
        else if (a == "--kb" && has_value)
            o.kb = std::atoi(argv[++i]);
        else if (a == "--hosts" && has_value)
            o.hosts = release_split(argv[++i]);
        else if (a == "--list-path" && has_value)
            o.list_path = argv[++i];
        else if (a == "--release" && has_value)
            o.release = argv[++i];
        else if (a == "--beta" && has_value)
            o.beta = argv[++i];
        else if (!a.empty() && a[0] != '-' && o.out.empty())
            o.out = a;
        else
            return false;
    }
    const bool path_ok = !o.list_path.empty() && o.list_path.front() == '/' && o.list_path.back() == '/';
    return !o.out.empty() && o.files >= 0 && o.kb >= 0 && o.kb <= 1024 * 1024 && path_ok && !o.hosts.empty();
}

int main(int argc, char** argv)
{
    release_options o;
    if (!release_parse(argc, argv, o)) {
        release_usage();
        return 2;
    }
    try {
        return release_write(o);
    } catch (const std::exception& e) {
        std::cerr << "make-release: " << e.what() << "\n";
        return 1;
    }
}
