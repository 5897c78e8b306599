/*
 * Prepares the state and the files that tests of the install engine work on, and reads back what
 * an install left. A test makes a temporary folder, points the engine's globals at it, and then
 * adds version records and writes or zips files. Those globals belong to the whole process, and
 * the setup empties the file table, so it has to come before the records are added. Archives come
 * from two writers: minizip inside the process, and the zip and zipnote programs for names that a
 * folder on disk could not hold side by side.
 */
#include "tests/support/install_fixture.h"

#include <md5.h>
#include <minizip/zip.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_decide.h"
#include "installer/planning/plan_select.h"
#include "installer/run/install_run.h"
#include "installer/servers/server_list.h"
#include "tests/support/mirror.h"

namespace fs = std::filesystem;

const char* const INSTALL_USER_FOLDERS[7] = {"Output", "Output/FMS plans", "Output/logbooks", "Output/replays",
                                            "Output/situations", "Resources", "Output/preferences"};

// Each record has the same two sizes, which differ from each other, so expected totals are easy to
// work out: three records give 6 to download and 9 to install.
INST_file_version install_version(const std::string& path, const std::string& sig_want,
                                  int32_t os_code, const std::string& sig_have)
{
    INST_file_version v;
    v.path = path;
    v.sig_want = sig_want;
    v.sig_have = sig_have;
    v.os_code = os_code;
    v.size_download = 2.0f;
    v.size_install = 3.0f;
    return v;
}

void install_add_entry(std::initializer_list<INST_file_version> versions)
{
    INST_file_table.emplace_back(versions);
}

install_temp_dir::install_temp_dir()
{
    // mkdtemp replaces the X's in this string's own buffer, so templ holds the real folder name
    // afterwards. On failure the program aborts, because an empty path would make the test's
    // folders relative to the current one.
    std::string templ = (fs::temp_directory_path() / "vol-install-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        std::abort();
    path = templ + "/";
}

install_temp_dir::~install_temp_dir()
{
    std::error_code ec;
    // A test may have taken rights away from the folder, and without them its content could not be
    // listed or removed. Errors go to ec, so the destructor does not throw.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

void install_engine_setup(const install_temp_dir& tmp)
{
    setenv("XDG_DATA_HOME", (tmp.path + "data").c_str(), 1);
    INST_file_table.clear();
    INST_server_list.clear();
    INST_install_path = tmp.path + "inst/";
    INST_temp_folder = tmp.path;
    INST_install_started = 0;
    INST_ask_modified_file_hook = nullptr;
    INST_plan_set_kinds(1, 1);
}

void install_write_file(const std::string& path, const std::string& data)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

std::string install_read_file(const std::string& path)
{
    // If the file does not open, nothing reaches s, so a missing file and an empty one give the
    // same result.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string install_md5(const std::string& data)
{
    // Room for the 32 digits and the terminating null.
    char hex[MD5_DIGEST_STRING_LENGTH];
    MD5Data(reinterpret_cast<const uint8_t*>(data.data()), data.size(), hex);
    return hex;
}

bool install_make_zip(const std::string& zip_path, const std::string& name, const std::string& data)
{
    return install_make_zip(zip_path, {{name, data}});
}

bool install_make_zip(const std::string& zip_path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    fs::create_directories(fs::path(zip_path).parent_path());
    zipFile zf = zipOpen(zip_path.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        bool entry_ok = zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                            Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK;
        entry_ok = entry_ok && zipWriteInFileInZip(zf, data.data(), unsigned(data.size())) == ZIP_OK;
        // The close stands first in the condition, so it runs even when the entry failed; one bad
        // entry makes the result false, but the later ones are still attempted.
        ok = zipCloseFileInZip(zf) == ZIP_OK && entry_ok && ok;
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

bool install_zip_tool(const std::string& zip_path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    const std::string src = zip_path + ".files/";
    fs::remove_all(src);
    fs::create_directories(src);
    // zip adds to an archive that already exists, so an old one has to go first.
    fs::remove(zip_path);
    std::string files, renames;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Files are zipped under the unique names e0, e1 and so on, then renamed inside the
        // archive. An entry "a/b.txt" at index 0 gives zipnote the lines "@ e0" and "@=a/b.txt".
        const std::string file = "e" + std::to_string(i);
        install_write_file(src + file, entries[i].second);
        files += " " + file;
        renames += "@ " + file + "\n@=" + entries[i].first + "\n@ (comment above this line)\n";
    }
    install_write_file(src + "names", renames + "@ (zip file comment below this line)\n");
    // The paths arrive as $1 and $2, so spaces in them survive the shell. The script changes
    // folder first, so zip_path has to be absolute. The && chain succeeds only if each step does.
    const std::string script = "cd \"$1\" && zip -q -X \"$2\"" + files + " && zipnote -w \"$2\" < names";
    const bool ok = mirror_run({"sh", "-c", script, "sh", src, zip_path}) == 0;
    fs::remove_all(src);
    return ok;
}

std::vector<std::string> install_list_tree(const std::string& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    // The error-code forms do not throw on opening or advancing: a missing folder gives an empty
    // list, and an error on the way ends the walk with what was found so far.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string rel = fs::relative(it->path(), folder).string();
        if (it->is_directory())
            rel += "/";
        out.push_back(rel);
    }
    // Directory order is unspecified; sorting lets a test compare lists directly.
    std::sort(out.begin(), out.end());
    return out;
}
