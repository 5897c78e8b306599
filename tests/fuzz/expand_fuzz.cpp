// Fuzz target for what a mirror's archive bytes meet: the input is the
// downloaded archive itself, damaged or hostile. It goes through the
// directory file's unpack (as "directory.txt.zip") and through the file
// expansion, as a zip and as a 7z, with and without the wanted MD5. Each
// run starts from a folder tree holding an old catalogue and an old
// installed file, and checks what the callers rely on:
// - nothing appears outside the folder unpacked into, and no symbolic link
//   appears at all; the unpack's and the expansion's work folders are gone;
// - the directory unpack leaves a regular "directory.txt" on success (the
//   content of the archive's last entry of that name, where the archive can
//   be listed) and none on failure;
// - the expansion always deletes the archive; on failure the old file
//   stays and one alert is raised; on success with an MD5 the file matches
//   it and stands alone, without one every file is an entry of the archive,
//   within the byte limit.
// When its corpus folder is empty at start, the target writes valid
// archives of tens of kilobytes there as seeds (links, execute bits, entries
// made on MS-DOS, stored and deflated entries), so that runs get past the
// formats' headers; inputs run up to 256 KB with length control off.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "core/hl_alert.h"
#include "core/hl_init.h"
#include "files/file_compress.h"
#include "installer/servers/server_check.h"
#include "installer/transfers/xfer_expand.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"
#include "tests/support/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

// The installed file's name and content in the seeds, and the expansion's
// byte limit (a catalogue size of 48 kilobytes).
const char* const fuzz_file = "f.dat";
const std::string fuzz_content = "installed content\n" + fuzz_text(30000, 3);
const std::string fuzz_catalogue = "I\n900\nINSTALLER\n";
const float fuzz_kb = 48.0f;

struct {
    int alerts = 0;   // alerts raised since the last reset
} fuzz;

// A broken promise ends the run, naming the line of the check.
void check(bool ok, int line = __builtin_LINE())
{
    if (!ok) {
        std::fprintf(stderr, "expand_fuzz: check at line %d failed\n", line);
        std::abort();
    }
}

void count_alert(int, const std::string&, const std::string&, const std::string&, const std::string&, int,
                 const std::string&)
{
    ++fuzz.alerts;
}

// This process's folder tree; everything a run makes lies below it.
const std::string& fuzz_root()
{
    static const std::string root = core_temp_base() + "/vol-expand-fuzz-" + std::to_string(getpid()) + "/";
    return root;
}

// Every entry below `folder` (links not followed) as paths relative to it,
// folders ending in "/"; a symbolic link fails the run.
std::set<std::string> fuzz_walk(const std::string& folder)
{
    std::set<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        check(!it->is_symlink(ec));
        found.insert(fs::relative(it->path(), folder, ec).generic_string() + (it->is_directory(ec) ? "/" : ""));
    }
    return found;
}

// The last stored content of each file of the archive that the readers
// write (links they skip leave the file before them), under the name it
// lands under; empty when the archive cannot be listed to its end.
std::map<std::string, std::string> fuzz_stored_files(const std::string& archive)
{
    std::map<std::string, std::string> last;
    for (const files_item& it : files_stored_entries(archive))
        if (fuzz_written_file(it))
            last[fuzz_landing_name(it.name)] = it.data;
    return last;
}

// A fresh tree: <root>/x/, with `folder` made below it.
std::string fuzz_fresh(const std::string& folder)
{
    std::error_code ec;
    fs::remove_all(fuzz_root(), ec);
    fs::create_directories(fuzz_root() + "x/" + folder);
    return fuzz_root() + "x/" + folder;
}

void fuzz_dir_unpack(const std::string& bytes)
{
    const std::string folder = fuzz_fresh("temp/");
    const std::string archive = folder + "directory.txt.zip";
    check(files_write(archive, bytes) && files_write(folder + "directory.txt", "old catalogue"));
    const int err = INST_dir_unpack(archive, folder);

    std::set<std::string> expect = {"temp/", "temp/directory.txt.zip"};
    if (err == 0) {
        expect.insert("temp/directory.txt");
        check(fs::is_regular_file(fs::symlink_status(folder + "directory.txt")));
        const auto stored = fuzz_stored_files(archive);
        if (!stored.empty())
            check(stored.count("directory.txt") == 1 && core_read_file(folder + "directory.txt") == stored.at("directory.txt"));
    }
    check(fuzz_walk(fuzz_root() + "x/") == expect);
}

// The files below `folder`, each with its content.
std::map<std::string, std::string> fuzz_files(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& p : fuzz_walk(folder))
        if (p.back() != '/')
            files[p] = core_read_file(folder + p);
    return files;
}

void fuzz_expand(const std::string& bytes, bool seven, bool signed_file)
{
    const std::string folder = fuzz_fresh("inst/A/");
    fs::create_directories(fuzz_root() + "x/temp/");
    const std::string archive = fuzz_root() + "x/temp/" + fuzz_file + (seven ? ".7z" : ".zip");
    const std::string dest = folder + fuzz_file;
    check(files_write(archive, bytes) && files_write(dest, "old file"));
    const auto stored = fuzz_stored_files(archive);
    const std::string sig = signed_file ? FILE_md5_of_bytes(fuzz_content) : "";
    INST_install_problem = 0;
    fuzz.alerts = 0;
    const int err = INST_xfer_expand(archive, dest, sig, INST_xfer_size_limit(fuzz_kb));

    check(!fs::exists(fs::symlink_status(archive)));
    for (const std::string& p : fuzz_walk(fuzz_root() + "x/"))
        check(p == "inst/" || p == "temp/" || p.compare(0, 7, "inst/A/") == 0);
    check(fuzz_walk(folder).count(".volnair-unpack/") == 0);
    const auto files = fuzz_files(folder);
    // A failure of the downloaded bytes is only logged (the server is asked
    // again); one of this side (the disk) is alerted and flags the install.
    const bool alerted = err != 0 && !INST_xfer_bad_download(err);
    check(alerted == (INST_install_problem == 1) && fuzz.alerts == (alerted ? 1 : 0));
    if (err != 0) {
        check(files.count(fuzz_file) == 1 && files.at(fuzz_file) == "old file");
        return;
    }
    if (signed_file) {
        check(files.size() == 1 && FILE_md5_of_bytes(files.at(fuzz_file)) == sig);
        return;
    }
    uint64_t unpacked = 0;
    for (const auto& [name, data] : files) {
        if (name == fuzz_file && data == "old file")
            continue;
        check(stored.empty() || stored.count(name) == 1);
        unpacked += data.size();
    }
    check(unpacked <= INST_xfer_size_limit(fuzz_kb));
}

// The seeds: each kind of archive both stages accept, in both formats
// (names under "./" among them, and the file followed by a link of its name,
// which is skipped), and ones each refuses: a link, an MS-DOS entry in place
// of the file, an entry past the byte limit.
void fuzz_seed(const std::string& corpus)
{
    const files_item file = {fuzz_file, fuzz_content};
    const files_item catalogue = {"directory.txt", fuzz_catalogue + fuzz_text(9000, 5)};
    files_item exec = file;
    exec.unix_mode = 0100755;
    files_item stored = file;
    stored.deflate = false;
    files_item dos = file;
    dos.made_by = 0;
    const files_item link = {"ln", "/tmp", 0120777};
    const files_item other = {"other.txt", fuzz_text(12000, 7)};
    const struct {
        const char* name;
        std::vector<files_item> items;
    } seeds[] = {
        {"good", {catalogue, file}},
        {"nested", {{"sub/", "", 040755}, {"sub/" + std::string(fuzz_file), fuzz_content}, file, catalogue}},
        {"exec", {exec, other}},
        {"stored", {stored, catalogue}},
        {"dos", {dos, other}},
        {"linked", {link, file}},
        {"twice", {file, exec}},
        {"too_big", {{fuzz_file, fuzz_text(60000, 11)}}},
        {"dotted", {{"./" + catalogue.name, catalogue.data}, {"./b", "bee"}, {"././" + file.name, file.data}}},
        {"then_linked", {catalogue, {catalogue.name, "../x", 0120777}, file, {fuzz_file, "/tmp", 0120777}}},
    };
    for (const auto& s : seeds) {
        files_make_zip(corpus + "/" + s.name + ".zip", s.items);
        files_make_7z(corpus + "/" + s.name + ".7z", s.items);
    }
}

}  // namespace

// The archive library sizes some of its blocks from the archive's own
// numbers; a damaged 7z header can ask for 2^63 bytes. The C library's
// allocator refuses that and the library fails the read, as the program
// sees it; the sanitizer's would end the run instead, so it refuses too.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    HL_gui_ready = 1;   // alerts go to the counting pop-up, not to standard error
    HL_alert_hooks hooks;
    hooks.popup = count_alert;
    HL_alert_set_hooks(hooks);
    fuzz_prepare(argc, argv, {"-max_len=262144", "-len_control=0"}, fuzz_seed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz_dir_unpack(bytes);
    for (bool seven : {false, true})
        for (bool signed_file : {false, true})
            fuzz_expand(bytes, seven, signed_file);
    std::error_code ec;
    fs::remove_all(fuzz_root(), ec);
    return 0;
}
