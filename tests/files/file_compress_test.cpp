// Zip and 7z extraction into a folder and the file MD5 signature, against
// archives written by the libraries' own writers.
#include "files/file_compress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <md5.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_error.h"
#include "files/file_ops.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"

namespace {

std::string read(const std::string& path)
{
    return core_read_file(path);
}

std::vector<std::string> listing(const std::string& folder)
{
    std::vector<std::string> names;
    std::vector<int> kinds;
    FILE_list_folder(folder, 0, names, kinds);
    return names;
}

// The names below `dir` of every file in it, dot-names too, sorted.
std::vector<std::string> files_below(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (!e.is_directory())
            out.push_back(e.path().string().substr(dir.size()));
    std::sort(out.begin(), out.end());
    return out;
}

// Entries written in place of the Unix mode bits a symbolic link has.
const unsigned link_mode = 0120777;

TEST(FileCompress, Md5OfKnownContents)
{
    core_temp_dir tmp;
    struct Case {
        std::string data;
        const char* md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(files_write(tmp.path + "f", c.data));
        std::string out = "unchanged";
        EXPECT_EQ(FILE_md5_hex(tmp.path + "f", out), 0);
        EXPECT_EQ(out, c.md5) << "for '" << c.data << "'";
    }
}

TEST(FileCompress, Md5AcrossManyChunksMatchesOneShotDigest)
{
    core_temp_dir tmp;
    std::string data;
    for (unsigned i = 0; data.size() < 3 * 1024 * 1024 + 77; i++)
        data += static_cast<char>((i * 7919u) >> 3);
    ASSERT_TRUE(files_write(tmp.path + "big", data));
    char expect[MD5_DIGEST_STRING_LENGTH];
    MD5Data(reinterpret_cast<const uint8_t*>(data.data()), data.size(), expect);
    std::string out;
    EXPECT_EQ(FILE_md5_hex(tmp.path + "big", out), 0);
    EXPECT_EQ(out, expect);
}

TEST(FileCompress, Md5FailureLeavesTextUntouched)
{
    core_temp_dir tmp;
    std::string out = "before";
    EXPECT_EQ(FILE_md5_hex(tmp.path + "missing", out), ENOENT);
    EXPECT_EQ(FILE_md5_hex(tmp.path, out), EISDIR);
    EXPECT_EQ(out, "before");
}

TEST(FileCompress, UnzipWritesFoldersAndFilesAndSkipsForksAndLinks)
{
    core_temp_dir tmp;
    std::string big(300000, 'q');
    ASSERT_TRUE(files_make_zip(tmp.path + "a.zip", {
                                                       {"Data/", "", 040755},
                                                       {"Data/a.txt", "alpha"},
                                                       {"Data/big.bin", big, 0100644, false},
                                                       {"__MACOSX/", "", 040755},
                                                       {"__MACOSX/Data/._a.txt", "fork"},
                                                       {"Data/link", "/etc/passwd", link_mode},
                                                   }));
    ASSERT_EQ(FILE_create_folder(tmp.path + "out/"), 0);
    std::string first;
    EXPECT_EQ(FILE_unzip(tmp.path + "a.zip", tmp.path + "out/", &first, 0), 0);
    EXPECT_EQ(first, "Data/");
    EXPECT_EQ(listing(tmp.path + "out/"), std::vector<std::string>{"Data"});
    EXPECT_EQ(listing(tmp.path + "out/Data/"), (std::vector<std::string>{"a.txt", "big.bin"}));
    EXPECT_EQ(read(tmp.path + "out/Data/a.txt"), "alpha");
    EXPECT_TRUE(read(tmp.path + "out/Data/big.bin") == big);
    EXPECT_FALSE(FILE_entry_exists(tmp.path + "out/Data/link"));
}

TEST(FileCompress, UnzipWritesEmptyFilesStoredOrDeflated)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_make_zip(tmp.path + "a.zip", {{"stored", "", 0100644, false}, {"deflated", ""}}));
    ASSERT_TRUE(files_write(tmp.path + "stored", "old"));
    EXPECT_EQ(FILE_unzip(tmp.path + "a.zip", tmp.path), 0);
    EXPECT_EQ(files_below(tmp.path), (std::vector<std::string>{"a.zip", "deflated", "stored"}));
    EXPECT_EQ(read(tmp.path + "stored"), "");
}

TEST(FileCompress, UnzipReplacesAnExistingFile)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_make_zip(tmp.path + "a.zip", {{"a.txt", "new"}}));
    ASSERT_TRUE(files_write(tmp.path + "a.txt", "old and longer"));
    EXPECT_EQ(FILE_unzip(tmp.path + "a.zip", tmp.path), 0);
    EXPECT_EQ(read(tmp.path + "a.txt"), "new");
}

TEST(FileCompress, UnzipRefusesNamesThatLeaveTheDestination)
{
    core_temp_dir tmp;
    ASSERT_EQ(FILE_create_folder(tmp.path + "out/"), 0);
    ASSERT_EQ(FILE_create_folder(tmp.path + "out/sub/"), 0);
    std::string absolute = tmp.path + "abs.txt";
    const std::string names[] = {
        "../x.txt", "sub/../../x.txt", "..", absolute, "\\x.txt", "C:\\x.txt", "./../x.txt", "././../x.txt",
        ".//x.txt", "./" + absolute, "sub//x.txt", "sub/./x.txt", "sub/../x.txt", "..\\x.txt",
        std::string("x\ty.txt"), std::string("x\x01.txt"), "../escape/", "./../escape/",
    };
    for (const std::string& name : names) {
        ASSERT_TRUE(files_make_zip(tmp.path + "bad.zip", {{"good.txt", "g"}, {name, "evil"}}));
        core_log_capture log;
        EXPECT_EQ(FILE_unzip(tmp.path + "bad.zip", tmp.path + "out/sub/"), 20012) << name;
        EXPECT_NE(log.text().find("line = 636"), std::string::npos);
        EXPECT_FALSE(FILE_entry_exists(tmp.path + "x.txt")) << name;
        EXPECT_FALSE(FILE_entry_exists(tmp.path + "out/x.txt")) << name;
        EXPECT_FALSE(FILE_entry_exists(absolute)) << name;
        EXPECT_FALSE(FILE_entry_exists(tmp.path + "out/escape")) << name;
        EXPECT_EQ(listing(tmp.path + "out/sub/"), std::vector<std::string>{"good.txt"}) << name;
    }
}

// Leading "./" components (any number) name the destination itself: the
// entry lands, and is recorded, under the name they leave.
TEST(FileCompress, UnzipDropsLeadingDotSlashes)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_make_zip(tmp.path + "a.zip", {{"./x.txt", "x"},
                                                    {"./d/", "", 040755},
                                                    {"././d/y.txt", "y"},
                                                    {"./", "", 040755}}));
    ASSERT_EQ(FILE_create_folder(tmp.path + "out/"), 0);
    std::vector<std::string> written;
    FILE_unpack_opts opts;
    opts.written = &written;
    std::string first;
    EXPECT_EQ(FILE_unzip(tmp.path + "a.zip", tmp.path + "out/", &first, 0, opts), 0);
    EXPECT_EQ(written, (std::vector<std::string>{"x.txt", "d/y.txt"}));
    EXPECT_EQ(files_below(tmp.path + "out/"), (std::vector<std::string>{"d/y.txt", "x.txt"}));
    EXPECT_EQ(read(tmp.path + "out/x.txt"), "x");
    EXPECT_EQ(read(tmp.path + "out/d/y.txt"), "y");
    EXPECT_EQ(first, "x.txt");
}

TEST(FileCompress, UnzipRefusesOverlongNames)
{
    core_temp_dir tmp;
    std::string longname(300, 'n');
    ASSERT_TRUE(files_make_zip(tmp.path + "a.zip", {{"short.txt", "s"}, {longname, "l"}, {"after.txt", "a"}}));
    ASSERT_EQ(FILE_create_folder(tmp.path + "out/"), 0);
    EXPECT_EQ(FILE_unzip(tmp.path + "a.zip", tmp.path + "out/"), 20012);
    EXPECT_EQ(listing(tmp.path + "out/"), std::vector<std::string>{"short.txt"});
}

TEST(FileCompress, UnzipCrcErrorTouchesNoFile)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_make_zip(tmp.path + "a.zip", {{"a.txt", "payload-bytes", 0100644, false}}));
    std::string bytes = read(tmp.path + "a.zip");
    size_t at = bytes.find("payload-bytes");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'P';
    ASSERT_TRUE(files_write(tmp.path + "a.zip", bytes));
    ASSERT_EQ(FILE_create_folder(tmp.path + "out/"), 0);
    ASSERT_TRUE(files_write(tmp.path + "out/a.txt", "old"));
    core_log_capture log;
    EXPECT_EQ(FILE_unzip(tmp.path + "a.zip", tmp.path + "out/"), FILE_ERR_ZIP_CORRUPT);
    EXPECT_NE(log.text().find("line = 403"), std::string::npos);
    EXPECT_EQ(read(tmp.path + "out/a.txt"), "old");
    EXPECT_EQ(listing(tmp.path + "out/"), std::vector<std::string>{"a.txt"});
}

TEST(FileCompress, UnzipOfDamagedOrMissingArchiveFailsToOpen)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_make_zip(tmp.path + "a.zip", {{"a.txt", std::string(5000, 'a')}, {"b.txt", "b"}}));
    std::string bytes = read(tmp.path + "a.zip");
    ASSERT_TRUE(files_write(tmp.path + "cut.zip", bytes.substr(0, bytes.size() / 2)));
    ASSERT_TRUE(files_write(tmp.path + "text.zip", "this is no archive\n"));
    for (const char* name : {"cut.zip", "text.zip", "missing.zip"}) {
        core_log_capture log;
        EXPECT_EQ(FILE_unzip(tmp.path + name, tmp.path), 20001) << name;
        std::string text = log.text();
        EXPECT_NE(text.find("OK I am about to report that I could not open a zip file for extraction!"),
                  std::string::npos);
        EXPECT_NE(text.find("Zip to file failed with error err = 20001. file = FILE_compress line = 597."),
                  std::string::npos);
    }
    EXPECT_FALSE(FILE_exists(tmp.path + "a.txt"));
}


TEST(FileCompress, UnzipLeavesReadOnlyFileUntilMadeWritable)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_make_zip(tmp.path + "a.zip", {{"a.txt", "new"}}));
    ASSERT_TRUE(files_write(tmp.path + "a.txt", "old"));
    ASSERT_EQ(chmod((tmp.path + "a.txt").c_str(), 0444), 0);
    EXPECT_EQ(FILE_unzip(tmp.path + "a.zip", tmp.path), EACCES);
    EXPECT_EQ(read(tmp.path + "a.txt"), "old");
    EXPECT_EQ(FILE_make_writable(tmp.path + "a.txt"), 0);
    EXPECT_EQ(FILE_unzip(tmp.path + "a.zip", tmp.path), 0);
    EXPECT_EQ(read(tmp.path + "a.txt"), "new");
}

// An archive that declares a far larger entry than it holds: nothing is
// allocated for the declared size; the entry reads short.
TEST(FileCompress, UnzipDoesNotTrustDeclaredSizes)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_make_zip(tmp.path + "a.zip", {{"a.txt", "small", 0100644, false}}));
    std::string bytes = read(tmp.path + "a.zip");
    auto patch = [&bytes](size_t at) {
        for (int i = 0; i < 4; i++)
            bytes[at + i] = static_cast<char>(i == 3 ? 0x7F : 0xF0);
    };
    for (size_t at : files_find_signature(bytes, 0x04034b50))
        patch(at + 22);
    for (size_t at : files_find_signature(bytes, 0x02014b50))
        patch(at + 24);
    ASSERT_TRUE(files_write(tmp.path + "a.zip", bytes));
    EXPECT_EQ(FILE_unzip(tmp.path + "a.zip", tmp.path), 20002);
    EXPECT_FALSE(FILE_entry_exists(tmp.path + "a.txt"));
}

// The files the archive tools below are given, in `src`: a line of text,
// 100,000 bytes that deflate hardly packs, and a file in a folder.
void write_tool_sources(const std::string& src)
{
    std::string noise;
    for (uint32_t x = 12345; noise.size() < 100000;)
        noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 23);
    ASSERT_EQ(FILE_create_folder(src), 0);
    ASSERT_EQ(FILE_create_folder(src + "sub/"), 0);
    ASSERT_TRUE(files_write(src + "a.txt", "hello world\n"));
    ASSERT_TRUE(files_write(src + "r.bin", noise));
    ASSERT_TRUE(files_write(src + "sub/b.txt", "in a folder\n"));
}

// The name of the last central directory record of the zip `bytes`, and
// where it starts.
std::pair<std::string, size_t> last_central_name(const std::string& bytes)
{
    const std::vector<size_t> records = files_find_signature(bytes, 0x02014b50);
    if (records.empty())
        return {"", 0};
    const size_t at = records.back() + 46;
    const size_t len = static_cast<unsigned char>(bytes[at - 18]) | static_cast<unsigned char>(bytes[at - 17]) << 8;
    return {bytes.substr(at, len), at};
}

// Archives as Info-ZIP, Python's zipfile and bsdtar write them: zip64
// fields in the central directory that stand for the 32-bit sizes (Info-ZIP
// -fz; Python's when its zip64 limit is lowered), zip64 fields beside true
// sizes, data descriptors, streams, names under "./", and after the bytes
// of a program, its offsets counted from the program's start or not. Each
// extracts whole within a budget of its true size. The same archive with
// one byte of its last central name flipped (the local header keeps the
// true name) is refused as damaged, and nothing is written for that entry.
TEST(FileCompress, UnzipReadsTheArchivesOfTheCommonTools)
{
    const std::string python = "python3 - <<'EOF'\nimport zipfile\n";
    const std::string lower_zip64_limit = "zipfile.ZIP64_LIMIT = 16\n";
    const struct {
        const char* what;
        std::string script;   // run in the sources' folder, writes ../x.zip
        std::vector<std::pair<std::string, std::string>> files;   // name in the archive, source
    } cases[] = {
        {"Info-ZIP -fz", "zip -q -r -fz ../x.zip .", {{"a.txt", "a.txt"}, {"r.bin", "r.bin"}, {"sub/b.txt", "sub/b.txt"}}},
        {"Info-ZIP -fz stored", "zip -q -r -0 -fz ../x.zip .", {{"a.txt", "a.txt"}, {"r.bin", "r.bin"}, {"sub/b.txt", "sub/b.txt"}}},
        {"Info-ZIP -fz from a stream", "zip -q -fz - - < r.bin > ../x.zip", {{"-", "r.bin"}}},
        {"Info-ZIP from a stream", "zip -q - - < r.bin > ../x.zip", {{"-", "r.bin"}}},
        {"Info-ZIP from a stream into a file", "zip -q ../x.zip - < a.txt", {{"-", "a.txt"}}},
        {"Info-ZIP data descriptors", "zip -q -r -fd ../x.zip .", {{"a.txt", "a.txt"}, {"r.bin", "r.bin"}, {"sub/b.txt", "sub/b.txt"}}},
        {"Info-ZIP after a program", "zip -q -r ../y.zip . && (head -c 1000 /dev/zero && cat ../y.zip) > ../x.zip",
         {{"a.txt", "a.txt"}, {"r.bin", "r.bin"}, {"sub/b.txt", "sub/b.txt"}}},
        {"Info-ZIP after a program, offsets adjusted",
         "zip -q -r ../y.zip . && (head -c 1000 /dev/zero && cat ../y.zip) > ../x.zip && zip -q -A ../x.zip",
         {{"a.txt", "a.txt"}, {"r.bin", "r.bin"}, {"sub/b.txt", "sub/b.txt"}}},
        {"Python force_zip64",
         python + "with zipfile.ZipFile('../x.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                  "    for name in ('a.txt', 'r.bin'):\n"
                  "        with z.open(name, 'w', force_zip64=True) as f: f.write(open(name, 'rb').read())\nEOF",
         {{"a.txt", "a.txt"}, {"r.bin", "r.bin"}}},
        {"Python zip64 sizes, stored",
         python + lower_zip64_limit + "zipfile.ZipFile('../x.zip', 'w').write('r.bin')\nEOF", {{"r.bin", "r.bin"}}},
        {"Python zip64 sizes, deflated",
         python + lower_zip64_limit + "zipfile.ZipFile('../x.zip', 'w', zipfile.ZIP_DEFLATED).write('r.bin')\nEOF",
         {{"r.bin", "r.bin"}}},
        {"bsdtar zip64", "bsdtar -cf ../x.zip --format zip --options zip:zip64 a.txt r.bin sub",
         {{"a.txt", "a.txt"}, {"r.bin", "r.bin"}, {"sub/b.txt", "sub/b.txt"}}},
        {"bsdtar ./", "bsdtar -cf ../x.zip --format zip .", {{"a.txt", "a.txt"}, {"r.bin", "r.bin"}, {"sub/b.txt", "sub/b.txt"}}},
        {"bsdtar ././", "bsdtar -cf ../x.zip --format zip sub ././sub/b.txt ./././a.txt",
         {{"a.txt", "a.txt"}, {"sub/b.txt", "sub/b.txt"}, {"sub/b.txt", "sub/b.txt"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core_temp_dir tmp;
        write_tool_sources(tmp.path + "src/");
        ASSERT_TRUE(files_run_in(tmp.path + "src/", c.script));
        const std::string bytes = read(tmp.path + "x.zip");
        const auto [last, at] = last_central_name(bytes);
        ASSERT_TRUE(!last.empty() && last.back() != '/') << last;
        std::string flipped = bytes;
        flipped[at + last.size() - 1] ^= 1;
        ASSERT_TRUE(files_write(tmp.path + "flipped.zip", flipped));
        for (bool flip : {false, true}) {
            SCOPED_TRACE(flip ? "flipped" : "as written");
            const std::string out = tmp.path + (flip ? "out-flipped/" : "out/");
            ASSERT_EQ(FILE_create_folder(out), 0);
            std::vector<std::string> want, written;
            uint64_t size = 0;
            for (const auto& [name, source] : c.files) {
                want.push_back(name);
                size += read(tmp.path + "src/" + source).size();
            }
            std::sort(want.begin(), want.end());
            FILE_unpack_opts opts;
            opts.max_bytes = size;
            opts.written = &written;
            const int err = FILE_unzip(tmp.path + (flip ? "flipped.zip" : "x.zip"), out, nullptr, 0, opts);
            std::sort(written.begin(), written.end());
            if (flip) {
                // The entry named last in the directory, "./" dropped, is left out.
                std::string dropped = last;
                while (dropped.compare(0, 2, "./") == 0)
                    dropped.erase(0, 2);
                want.erase(std::find(want.begin(), want.end(), dropped));
            }
            EXPECT_EQ(err, flip ? 20012 : 0);
            EXPECT_EQ(written, want);
            want.erase(std::unique(want.begin(), want.end()), want.end());
            EXPECT_EQ(files_below(out), want);
            for (const auto& [name, source] : c.files) {
                if (std::count(want.begin(), want.end(), name)) {
                    EXPECT_TRUE(read(out + name) == read(tmp.path + "src/" + source)) << name;
                }
            }
        }
    }
}

// One archive written by `script` in the tool sources' folder (as ../x.zip,
// or ../x.7z when `seven`), extracted into out/ (with its folder sub/ made
// first unless `fresh`): the result, and the names written in `written`,
// sorted.
int unzip_script_archive(const std::string& dir, const std::string& script, std::vector<std::string>& written,
                         bool seven = false, bool fresh = false)
{
    write_tool_sources(dir + "src/");
    if (!files_run_in(dir + "src/", script))
        return -1;
    FILE_create_folder(dir + "out/");
    if (!fresh)
        FILE_create_folder(dir + "out/sub/");
    FILE_unpack_opts opts;
    opts.written = &written;
    const int err = seven ? FILE_un7z(dir + "x.7z", dir + "out/", nullptr, 0, opts)
                          : FILE_unzip(dir + "x.zip", dir + "out/", nullptr, 0, opts);
    std::sort(written.begin(), written.end());
    return err;
}

// Entries packed by a method other than stored or deflated, or encrypted
// (a password of Info-ZIP's), are refused before any of them is read, with
// an error that says so, even where the packed bytes are as many as the
// file's (and a reader that copied them would find the sizes agree). The
// entries before stay.
TEST(FileCompress, UnzipRefusesEntriesItDoesNotReadByName)
{
    const std::string python = "python3 - <<'EOF'\nimport zipfile\n";
    const struct {
        const char* what;
        std::string script;
        int err;
        std::vector<std::string> written;
    } cases[] = {
        {"Info-ZIP bzip2", "zip -q -Z bzip2 ../x.zip r.bin a.txt", FILE_ERR_ZIP_METHOD, {}},
        {"Info-ZIP bzip2 after a stored entry", "zip -q -0 ../x.zip a.txt && zip -q -Z bzip2 ../x.zip r.bin",
         FILE_ERR_ZIP_METHOD, {"a.txt"}},
        {"Python LZMA", python + "zipfile.ZipFile('../x.zip', 'w', zipfile.ZIP_LZMA).write('r.bin')\nEOF",
         FILE_ERR_ZIP_METHOD, {}},
        {"Python bzip2 of the file's own size",
         python + "import bz2, random\n"
                  "rnd = random.Random(7)\n"
                  "base = bytes(rnd.getrandbits(8) for _ in range(3000))\n"
                  "data = next(d for d in (base + b'x' * k for k in range(2000)) if len(bz2.compress(d, 9)) == len(d))\n"
                  "with zipfile.ZipFile('../x.zip', 'w', zipfile.ZIP_BZIP2) as z: z.writestr('same.bin', data)\n"
                  "info = zipfile.ZipFile('../x.zip').infolist()[0]\n"
                  "assert info.compress_size == info.file_size\nEOF",
         FILE_ERR_ZIP_METHOD, {}},
        {"Info-ZIP ZipCrypto", "zip -q -P secret ../x.zip r.bin a.txt", FILE_ERR_ZIP_ENCRYPTED, {}},
        {"Info-ZIP ZipCrypto, stored", "zip -q -0 -P secret ../x.zip a.txt", FILE_ERR_ZIP_ENCRYPTED, {}},
        {"Info-ZIP ZipCrypto after a plain entry", "zip -q ../x.zip a.txt && zip -q -P secret ../x.zip sub/b.txt",
         FILE_ERR_ZIP_ENCRYPTED, {"a.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core_temp_dir tmp;
        std::vector<std::string> written;
        EXPECT_EQ(unzip_script_archive(tmp.path, c.script, written), c.err);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(files_below(tmp.path + "out/"), c.written);
    }
}

// Archives as the common tools write them, read into an empty folder. A
// file in a folder the archive does not list (zip -D, Python's write(),
// bsdtar given the file alone) lands in that folder, made for it. Entries
// that cannot stand side by side (a folder and a file of one name, in
// either order; a file, then a file under it) are a damaged archive: the
// entries before the clash stay, nothing is written for it.
TEST(FileCompress, UnpackMakesUnlistedFoldersAndRefusesEntriesThatClash)
{
    const std::string python = "python3 - <<'EOF'\nimport zipfile\nz = zipfile.ZipFile('../x.zip', 'w')\n";
    const std::string two_trees = "mkdir -p t1 t2/sub && cp a.txt t1/sub && cp a.txt t2/sub/a.txt && ";
    const struct {
        const char* what;
        std::string script;   // run in the sources' folder, writes ../x.zip or ../x.7z
        bool seven;
        int err;
        std::vector<std::string> written;   // sorted
    } cases[] = {
        {"Info-ZIP -D", "zip -q -r -D ../x.zip a.txt sub", false, 0, {"a.txt", "sub/b.txt"}},
        {"Python write()", python + "z.write('sub/b.txt')\nz.write('a.txt')\nEOF", false, 0, {"a.txt", "sub/b.txt"}},
        {"bsdtar, the file alone", "bsdtar -cf ../x.zip --format zip sub/b.txt", false, 0, {"sub/b.txt"}},
        {"bsdtar 7z, the file alone", "bsdtar -cf ../x.7z --format 7zip a.txt sub/b.txt", true, 0,
         {"a.txt", "sub/b.txt"}},
        {"Python, a folder entry and a file of one name", python + "z.writestr('a.txt', 'a')\nz.writestr('d/', '')\n"
                                                                   "z.writestr('d', 'x')\nEOF",
         false, FILE_ERR_ZIP_CORRUPT, {"a.txt"}},
        {"Python, a file and a folder entry of one name", python + "z.writestr('d', 'x')\nz.writestr('d/', '')\nEOF",
         false, FILE_ERR_ZIP_CORRUPT, {"d"}},
        {"Info-ZIP, a file, then a file under it",
         two_trees + "(cd t1 && zip -q ../../x.zip sub) && (cd t2 && zip -q -D ../../x.zip sub/a.txt)", false,
         FILE_ERR_ZIP_CORRUPT, {"sub"}},
        {"Info-ZIP, a file under a name, then a file of it",
         two_trees + "(cd t2 && zip -q -D ../../x.zip sub/a.txt) && (cd t1 && zip -q ../../x.zip sub)", false,
         FILE_ERR_ZIP_CORRUPT, {"sub/a.txt"}},
        {"bsdtar, a folder and a file of one name", "bsdtar -cf ../x.zip --format zip -s ',^a.txt$,sub,' sub a.txt",
         false, FILE_ERR_ZIP_CORRUPT, {"sub/b.txt"}},
        {"bsdtar 7z, a file, then a file under it",
         "bsdtar -cf ../x.7z --format 7zip -s ',^a.txt$,sub,' a.txt sub/b.txt", true, FILE_ERR_ZIP_CORRUPT, {"sub"}},
        {"bsdtar 7z, a file, then a folder of its name",
         "mkdir e && bsdtar -cf ../x.7z --format 7zip -s ',^a.txt$,d,' -s ',^e$,d,' a.txt e", true,
         FILE_ERR_ZIP_CORRUPT, {"d"}},
        {"7-Zip, a folder, then a file of its name",
         "mkdir e && 7zz a -bd ../x.7z e a.txt > /dev/null && 7zz rn -bd ../x.7z e d a.txt d > /dev/null", true,
         FILE_ERR_ZIP_CORRUPT, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core_temp_dir tmp;
        std::vector<std::string> written;
        EXPECT_EQ(unzip_script_archive(tmp.path, c.script, written, c.seven, true), c.err);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(files_below(tmp.path + "out/"), c.written);
        for (const std::string& name : c.err == 0 ? c.written : std::vector<std::string>{})
            EXPECT_TRUE(read(tmp.path + "out/" + name) == read(tmp.path + "src/" + name)) << name;
    }
}

// Python's zipfile giving zip64 values to every size and local header
// offset past `limit` (-1: every one, a first entry's offset 0 too), the
// archive patched by the statements `patch` (of `b`, the archive's bytes,
// and `entries`, its infolist) before it is written back.
std::string python_zip64(int limit, const std::string& write, const std::string& patch = "")
{
    return "python3 - <<'EOF'\n"
           "import io, struct, zipfile\n"
           "zipfile.ZIP64_LIMIT = " + std::to_string(limit) + "\n" +
           write +
           "b = bytearray(open('../x.zip', 'rb').read())\n"
           "entries = zipfile.ZipFile('../x.zip').infolist()\n" +
           patch + "open('../x.zip', 'wb').write(b)\nEOF";
}

// Writes the source files `names` deflated; through an output that cannot
// seek, each entry gets a data descriptor (general-purpose bit 3).
std::string python_deflated(const std::string& names, bool descriptors)
{
    return std::string(descriptors ? "o = io.BytesIO()\n"
                                     "class Pipe:\n    def write(self, d): return o.write(d)\n    def flush(self): pass\n"
                                     "with zipfile.ZipFile(Pipe(), 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                   : "with zipfile.ZipFile('../x.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n") +
           "    for n in (" + names + "): z.write(n)\n" +
           (descriptors ? "open('../x.zip', 'wb').write(o.getvalue())\n" : "");
}

// Archives whose local header offsets stand in the zip64 field of the
// central directory (the 32-bit field holds 0xFFFFFFFF) install whole: a
// writer that gives every entry zip64 values, the first entry's offset 0
// among them; one whose second entry's offset alone is there; one like
// libarchive's test archive of two empty files, whose end record holds a
// count and offsets that only the zip64 end record sets right; and one whose
// second local header truly lies past 4 GiB (after a hole in a sparse
// file, the entry of the hole skipped as another system's fork).
TEST(FileCompress, UnzipReadsLocalHeaderOffsetsFromTheZip64Field)
{
    const std::string python = "python3 - <<'EOF'\nimport struct, zipfile, zlib\n";
    const std::string past_4gib =
        python +
        "hole = (1 << 32) + 4096\n"
        "data = open('a.txt', 'rb').read()\n"
        "crc = zlib.crc32(data)\n"
        "def local(name, crc, size, extra):\n"
        "    return struct.pack('<IHHHHHIIIHH', 0x04034b50, 45, 0, 0, 0, 0, crc, size, size, len(name), len(extra)) + name + extra\n"
        "def central(name, crc, size, offset, extra):\n"
        "    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45, 45, 0, 0, 0, 0, crc, size, size, len(name),\n"
        "                       len(extra), 0, 0, 0, 0, offset) + name + extra\n"
        "sizes = struct.pack('<HHQQ', 1, 16, hole, hole)\n"
        "f = open('../x.zip', 'wb')\n"
        "f.write(local(b'__MACOSX/hole', 0, 0xFFFFFFFF, sizes))\n"
        "f.seek(hole, 1)\n"
        "at = f.tell()\n"
        "f.write(local(b'a.txt', crc, len(data), b'') + data)\n"
        "cd = f.tell()\n"
        "f.write(central(b'__MACOSX/hole', 0, 0xFFFFFFFF, 0, sizes))\n"
        "f.write(central(b'a.txt', crc, len(data), 0xFFFFFFFF, struct.pack('<HHQ', 1, 8, at)))\n"
        "end64 = f.tell()\n"
        "f.write(struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, 2, 2, end64 - cd, cd))\n"
        "f.write(struct.pack('<IIQI', 0x07064b50, 0, end64, 1))\n"
        "f.write(struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0))\nEOF";
    const struct {
        const char* what;
        std::string script;
        std::vector<std::pair<std::string, std::string>> files;   // name, content
    } cases[] = {
        {"every value in zip64 fields, stored",
         python_zip64(-1, "with zipfile.ZipFile('../x.zip', 'w') as z:\n    z.write('a.txt')\n    z.write('sub/b.txt')\n"),
         {{"a.txt", "hello world\n"}, {"sub/b.txt", "in a folder\n"}}},
        {"every value in zip64 fields, deflated",
         python_zip64(-1, python_deflated("'a.txt', 'r.bin'", false)), {{"a.txt", "hello world\n"}, {"r.bin", ""}}},
        {"the second entry's offset alone in its zip64 field",
         python + "zipfile.ZIP64_LIMIT = 16\n"
                  "with zipfile.ZipFile('../x.zip', 'w') as z:\n    z.write('a.txt')\n    z.write('sub/b.txt')\nEOF",
         {{"a.txt", "hello world\n"}, {"sub/b.txt", "in a folder\n"}}},
        {"an end record the zip64 one sets right",
         python_zip64(-1, "with zipfile.ZipFile('../x.zip', 'w') as z:\n"
                                 "    z.writestr('test1.txt', b'')\n    z.writestr('test2.txt', b'')\n",
                                 "struct.pack_into('<HHII', b, b.rindex(b'PK\\x05\\x06') + 8, 0xFFFF, 0xFFFF, 0, 0)\n"),
         {{"test1.txt", ""}, {"test2.txt", ""}}},
        {"a local header past 4 GiB", past_4gib, {{"a.txt", "hello world\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core_temp_dir tmp;
        std::vector<std::string> written, want;
        EXPECT_EQ(unzip_script_archive(tmp.path, c.script, written), 0);
        for (const auto& [name, content] : c.files)
            want.push_back(name);
        EXPECT_EQ(written, want);
        for (const auto& [name, content] : c.files)
            EXPECT_TRUE(read(tmp.path + "out/" + name) == (name == "r.bin" ? read(tmp.path + "src/r.bin") : content))
                << name;
    }
}

// The central directory's values rule, the zip64 ones too: a local header
// agrees when its 32-bit fields hold the same sizes, or 0xFFFFFFFF (its own
// zip64 field then holds them), or, with a data descriptor following the
// data, zeros. Any other value, and zeros without a descriptor, make the
// archive damaged; nothing of the entry is written.
TEST(FileCompress, UnzipTakesLocalHeadersThatAgreeWithTheCentralDirectory)
{
    const std::string each = "for e in entries:\n    ";
    // r.bin first, at offset 0, its sizes in zip64 fields; a.txt after it,
    // its offset in its zip64 field.
    const auto archive = [](bool descriptors, const std::string& patch) {
        return python_zip64(16, python_deflated("'r.bin', 'a.txt'", descriptors), patch);
    };
    const struct {
        const char* what;
        std::string script;
        int err;
    } cases[] = {
        {"sizes 0xFFFFFFFF, in the local zip64 field", archive(false, ""), 0},
        {"the same sizes in the 32-bit fields",
         archive(false, each + "struct.pack_into('<II', b, e.header_offset + 18, e.compress_size, e.file_size)\n"), 0},
        {"zeros with a data descriptor",
         archive(true, each + "assert e.flag_bits & 8\n    struct.pack_into('<II', b, e.header_offset + 18, 0, 0)\n"), 0},
        {"zeros without a data descriptor",
         archive(true, each + "struct.pack_into('<H', b, e.header_offset + 6, e.flag_bits & ~8)\n"), FILE_ERR_ZIP_CORRUPT},
        {"a compressed size one more",
         archive(false, each + "struct.pack_into('<II', b, e.header_offset + 18, e.compress_size + 1, e.file_size)\n"),
         FILE_ERR_ZIP_CORRUPT},
        {"another CRC-32", archive(false, each + "struct.pack_into('<I', b, e.header_offset + 14, e.CRC ^ 1)\n"),
         FILE_ERR_ZIP_CORRUPT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core_temp_dir tmp;
        std::vector<std::string> written;
        EXPECT_EQ(unzip_script_archive(tmp.path, c.script, written), c.err);
        const std::vector<std::string> want = {"a.txt", "r.bin"};
        EXPECT_EQ(written, c.err == 0 ? want : std::vector<std::string>());
        EXPECT_EQ(files_below(tmp.path + "out/"), written);
    }
}

// An end record, plain or zip64, whose entry count is not the number of
// entries the central directory holds: the archive is damaged, whether the
// count leaves entries out or counts more than there are.
TEST(FileCompress, UnzipRefusesAnEntryCountThatDisagrees)
{
    const std::string three = "python3 -c \"import zipfile\nwith zipfile.ZipFile('../x.zip', 'w') as z:\n"
                              "    for n in ('a.txt', 'r.bin', 'sub/b.txt'): z.write(n)\"";
    const auto count = [](int n) {
        return " && python3 -c \"import struct\nb = bytearray(open('../x.zip', 'rb').read())\n"
               "struct.pack_into('<HH', b, b.rindex(b'PK\\x05\\x06') + 8, " +
               std::to_string(n) + ", " + std::to_string(n) + ")\nopen('../x.zip', 'wb').write(b)\"";
    };
    const struct {
        const char* what;
        std::string script;
    } cases[] = {
        {"two of three", three + count(2)},
        {"four of three", three + count(4)},
        {"none of three", three + count(0)},
        {"zip64 count one of two",
         python_zip64(-1, python_deflated("'a.txt', 'r.bin'", false),
                      "struct.pack_into('<QQ', b, b.rindex(b'PK\\x06\\x06') + 24, 1, 1)\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core_temp_dir tmp;
        std::vector<std::string> written;
        core_log_capture log;
        EXPECT_EQ(unzip_script_archive(tmp.path, c.script, written), FILE_ERR_ZIP_CORRUPT);
    }
}

// In a child, bounded by an alarm far past any machine's time: the zip
// `archive` extracted into `dest`; exit 0 when it failed with `err`.
void unzip_within_an_alarm(const std::string& archive, const std::string& dest, int err)
{
    alarm(120);
    _exit(FILE_unzip(archive, dest) == err ? 0 : 10);
}

// A deflated entry whose compressed size, in both headers, stops 1 or 3
// bytes short of its stream: the inflater runs out of input without its
// stream's end, which fails the entry at once (it makes no progress there,
// and taking that for progress would loop for ever).
TEST(FileCompress, UnzipFailsAtOnceOnADeflateStreamCutShort)
{
    std::string noise;
    for (uint32_t x = 99; noise.size() < 20000;)
        noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 27);
    for (uint32_t cut : {1u, 3u}) {
        SCOPED_TRACE(cut);
        core_temp_dir tmp;
        ASSERT_TRUE(files_make_zip(tmp.path + "a.zip", {{"a.txt", noise}}));
        std::string bytes = read(tmp.path + "a.zip");
        const auto shorten = [&bytes, cut](size_t at) {
            uint32_t size = 0;
            for (int i = 3; i >= 0; --i)
                size = size << 8 | static_cast<unsigned char>(bytes[at + i]);
            size -= cut;
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<char>(size >> (8 * i));
        };
        for (size_t at : files_find_signature(bytes, 0x04034b50))
            shorten(at + 18);
        for (size_t at : files_find_signature(bytes, 0x02014b50))
            shorten(at + 20);
        ASSERT_TRUE(files_write(tmp.path + "a.zip", bytes));
        EXPECT_EXIT(unzip_within_an_alarm(tmp.path + "a.zip", tmp.path, FILE_ERR_ZIP_SHORT_READ),
                    ::testing::ExitedWithCode(0), "");
        EXPECT_FALSE(FILE_entry_exists(tmp.path + "a.txt"));
    }
}

// A byte budget over the whole archive, zip and 7z alike: an entry that
// does not fit what is left is refused before any of it is written, and the
// entries before it stay; names written are recorded in order, twice when
// an archive holds a name twice.
TEST(FileCompress, UnpackStaysWithinItsByteBudget)
{
    const std::string zeros(1 << 20, '\0');   // 1 MiB that deflates to about 1 KiB
    const std::vector<files_item> three = {
        {"a.bin", std::string(40000, 'a')}, {"d/", "", 040755}, {"d/b.bin", std::string(40000, 'b')},
        {"c.bin", std::string(40000, 'c')}};
    const struct {
        const char* what;
        std::vector<files_item> items;
        uint64_t max_bytes;
        int result;
        std::vector<std::string> written;
    } cases[] = {
        {"bomb", {{"bomb.bin", zeros}}, 8192, 20013, {}},
        {"third entry past the budget", three, 100000, 20013, {"a.bin", "d/b.bin"}},
        {"budget met exactly", three, 120000, 0, {"a.bin", "d/b.bin", "c.bin"}},
        {"name twice", {{"f", "one"}, {"f", "two"}}, 6, 0, {"f", "f"}},
    };
    for (bool seven : {false, true}) {
        for (const auto& c : cases) {
            core_temp_dir tmp;
            const std::string archive = tmp.path + (seven ? "a.7z" : "a.zip");
            ASSERT_TRUE(seven ? files_make_7z(archive, c.items) : files_make_zip(archive, c.items)) << c.what;
            ASSERT_EQ(FILE_create_folder(tmp.path + "out/"), 0);
            ASSERT_EQ(FILE_create_folder(tmp.path + "out/d/"), 0);   // the 7z reader makes no folders
            std::vector<std::string> written;
            FILE_unpack_opts opts;
            opts.max_bytes = c.max_bytes;
            opts.written = &written;
            const int err = seven ? FILE_un7z(archive, tmp.path + "out/", nullptr, 0, opts)
                                  : FILE_unzip(archive, tmp.path + "out/", nullptr, 0, opts);
            EXPECT_EQ(err, c.result) << c.what << seven;
            EXPECT_EQ(written, c.written) << c.what << seven;
            uint64_t held = 0;
            for (const char* name : {"bomb.bin", "a.bin", "d/b.bin", "c.bin", "f"})
                held += read(tmp.path + "out/" + name).size();
            EXPECT_LE(held, c.max_bytes) << c.what << seven;
            std::set<std::string> top = {"d"};   // no temporary name is left behind
            for (const std::string& name : c.written)
                top.insert(name.substr(0, name.find('/')));
            const std::vector<std::string> names = listing(tmp.path + "out/");
            EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), top) << c.what << seven;
        }
    }
}

// In a child: extraction under a 64 KiB file size limit; exit 0 when it
// failed with the system's own error for it (EFBIG, as a full disk gives
// ENOSPC) and left the folder as it was.
void unpack_under_size_limit(const std::string& dir, bool seven)
{
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &lim);
    const int err = seven ? FILE_un7z(dir + "a.7z", dir) : FILE_unzip(dir + "a.zip", dir);
    const bool kept = core_read_file(dir + "a.txt") == "old" && listing(dir).size() == 2;
    _exit(err == EFBIG && kept ? 0 : 10);
}

// A write that fails part-way (file size limit) reports why and keeps the
// old file whole.
TEST(FileCompress, FailedWriteGivesTheSystemErrorAndKeepsTheOldFile)
{
    for (bool seven : {false, true}) {
        core_temp_dir tmp;
        const std::vector<files_item> items = {{"a.txt", std::string(256 * 1024, 'n')}};
        ASSERT_TRUE(seven ? files_make_7z(tmp.path + "a.7z", items) : files_make_zip(tmp.path + "a.zip", items));
        ASSERT_TRUE(files_write(tmp.path + "a.txt", "old"));
        EXPECT_EXIT(unpack_under_size_limit(tmp.path, seven), ::testing::ExitedWithCode(0), "") << seven;
    }
}

TEST(FileCompress, Un7zWritesFilesAndFolders)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_make_7z(tmp.path + "a.7z", {{"d/", ""}, {"d/a.txt", "alpha"}, {"b.txt", std::string(70000, 'b')}}));
    ASSERT_EQ(FILE_create_folder(tmp.path + "out/"), 0);
    std::string last;
    EXPECT_EQ(FILE_un7z(tmp.path + "a.7z", tmp.path + "out/", &last, 0), 0);
    EXPECT_EQ(read(tmp.path + "out/d/a.txt"), "alpha");
    EXPECT_TRUE(read(tmp.path + "out/b.txt") == std::string(70000, 'b'));
    EXPECT_EQ(last, tmp.path + "out/b.txt");
}

// 7z archives as 7-Zip and bsdtar write them, read in the program's own C
// locale: every item but a folder or a symbolic link is written as a file,
// whatever type the archive gives it (a FIFO for standard input, none for
// an entry whose attributes carry no type), under its UTF-8 name and less
// its leading "./". The same archive with its packed data damaged fails
// and writes nothing of the damaged item.
TEST(FileCompress, Un7zWritesEveryItemButFoldersAndLinks)
{
    const std::string umlaut = "\xc3\x9c" "ber.txt";   // "Über.txt" in UTF-8
    // Clears the file type bits of the one entry's attributes in a header
    // stored plain, and seals the header again with its CRC-32s.
    const std::string clear_type =
        "python3 - <<'EOF'\n"
        "import struct, zlib\n"
        "b = bytearray(open('../x.7z', 'rb').read())\n"
        "off, size = struct.unpack_from('<QQ', b, 12)\n"
        "at = 32 + off + bytes(b[32 + off:]).index(b'\\x15\\x06\\x01\\x00')\n"
        "b[at + 7] &= 0x0F\n"
        "struct.pack_into('<I', b, 28, zlib.crc32(b[32 + off:32 + off + size]))\n"
        "struct.pack_into('<I', b, 8, zlib.crc32(b[12:32]))\n"
        "open('../x.7z', 'wb').write(b)\nEOF";
    const struct {
        const char* what;
        std::string script;   // run in the sources' folder, writes ../x.7z
        std::vector<std::pair<std::string, std::string>> files;   // name, source
    } cases[] = {
        {"7-Zip", "7zz a -bd ../x.7z a.txt r.bin > /dev/null", {{"a.txt", "a.txt"}, {"r.bin", "r.bin"}}},
        {"7-Zip from standard input", "cat r.bin | 7zz a -bd -sipiped.bin ../x.7z > /dev/null", {{"piped.bin", "r.bin"}}},
        {"7-Zip, no file type", "7zz a -bd -mhc=off ../x.7z r.bin > /dev/null && " + clear_type, {{"r.bin", "r.bin"}}},
        {"7-Zip, UTF-8 name", "cp a.txt " + umlaut + " && LC_ALL=C 7zz a -bd ../x.7z " + umlaut + " > /dev/null",
         {{umlaut, "a.txt"}}},
        {"7-Zip, symbolic link", "ln -s a.txt link && 7zz a -bd -snl ../x.7z link r.bin > /dev/null", {{"r.bin", "r.bin"}}},
        {"bsdtar ./", "bsdtar -cf ../x.7z --format 7zip ./r.bin", {{"r.bin", "r.bin"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core_temp_dir tmp;
        write_tool_sources(tmp.path + "src/");
        ASSERT_TRUE(files_run_in(tmp.path + "src/", c.script));
        std::string damaged = read(tmp.path + "x.7z");
        ASSERT_GT(damaged.size(), 40u);
        damaged[40] ^= 0x55;   // within the first packed stream, past its chunk header
        ASSERT_TRUE(files_write(tmp.path + "damaged.7z", damaged));
        for (bool damage : {false, true}) {
            SCOPED_TRACE(damage ? "damaged" : "as written");
            const std::string out = tmp.path + (damage ? "out-damaged/" : "out/");
            ASSERT_EQ(FILE_create_folder(out), 0);
            std::vector<std::string> want, written;
            for (const auto& file : c.files)
                want.push_back(file.first);
            FILE_unpack_opts opts;
            opts.written = &written;
            const int err = FILE_un7z(tmp.path + (damage ? "damaged.7z" : "x.7z"), out, nullptr, 0, opts);
            std::sort(written.begin(), written.end());
            if (damage) {
                // Damaged, or not to be opened where a link's target is read with the header.
                EXPECT_TRUE(err == FILE_ERR_ZIP_CORRUPT || err == FILE_ERR_ZIP_OPEN) << err;
                EXPECT_EQ(files_below(out), written);
                EXPECT_LT(written.size(), want.size());
                continue;
            }
            EXPECT_EQ(err, 0);
            EXPECT_EQ(written, want);
            EXPECT_EQ(files_below(out), want);
            for (const auto& [name, source] : c.files)
                EXPECT_TRUE(read(out + name) == read(tmp.path + "src/" + source)) << name;
        }
    }
}

TEST(FileCompress, Un7zFailures)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_write(tmp.path + "text.7z", "not an archive at all, just text\n"));
    ASSERT_TRUE(files_make_7z(tmp.path + "evil.7z", {{"../x.txt", "evil"}}));
    ASSERT_TRUE(files_make_7z(tmp.path + "data.7z", {{"a.txt", std::string(4096, 'z') + "tail"}}));
    std::string bytes = read(tmp.path + "data.7z");
    for (size_t i = 40; i < 60 && i < bytes.size(); i++)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    ASSERT_TRUE(files_write(tmp.path + "damaged.7z", bytes));
    ASSERT_EQ(FILE_create_folder(tmp.path + "out/"), 0);
    EXPECT_EQ(FILE_un7z(tmp.path + "missing.7z", tmp.path + "out/"), ENOENT);
    EXPECT_EQ(FILE_un7z(tmp.path + "text.7z", tmp.path + "out/"), 20001);
    EXPECT_EQ(FILE_un7z(tmp.path + "evil.7z", tmp.path + "out/"), 20012);
    EXPECT_EQ(FILE_un7z(tmp.path + "damaged.7z", tmp.path + "out/"), FILE_ERR_ZIP_CORRUPT);
    EXPECT_FALSE(FILE_entry_exists(tmp.path + "x.txt"));
    EXPECT_TRUE(listing(tmp.path + "out/").empty());
}

// The permission bits of the file at `path`; -1 when it cannot be read.
int mode_of(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The process's umask for the object's life.
struct umask_scope {
    explicit umask_scope(mode_t mask) : old(::umask(mask)) {}
    ~umask_scope() { ::umask(old); }
    mode_t old;
};

// A file whose entry was made on Unix takes the entry's execute bits and no
// other of its mode bits, under the umask; the attributes of an entry made
// elsewhere are not read as a mode. An old file in the way does not lend its
// mode. Zip and 7z alike (the 7z writer marks its entries as made on Unix).
TEST(FileCompress, EntriesMadeOnUnixKeepOnlyTheirExecuteBits)
{
    const struct {
        unsigned entry_mode;
        unsigned made_by;   // zip: the system that made the entry
        mode_t umask;
        int file_mode;
    } cases[] = {
        {0100755, 3, 022, 0755},
        {0100644, 3, 022, 0644},
        {0100700, 3, 000, 0766},   // the entry's missing read bits are not taken either
        {0100711, 3, 077, 0700},
        {0104755, 3, 022, 0755},   // set-user-id never
        {0102755, 3, 002, 0775},   // set-group-id never
        {0101777, 3, 000, 0777},   // sticky never
        {0100755, 0, 022, 0644},   // made on MS-DOS: no Unix mode to read
        {0120777, 0, 022, 0644},   // ... so bits a Unix link has make no link of it: a plain file
    };
    for (bool seven : {false, true}) {
        for (const auto& c : cases) {
            if (seven && c.made_by != 3)
                continue;
            SCOPED_TRACE(testing::Message() << (seven ? "7z " : "zip ") << std::oct << c.entry_mode << " made by "
                                            << c.made_by << " umask " << c.umask);
            core_temp_dir tmp;
            const std::vector<files_item> items = {{"prog", "#!/bin/sh\n", c.entry_mode, true, c.made_by}};
            const std::string archive = tmp.path + (seven ? "a.7z" : "a.zip");
            ASSERT_TRUE(seven ? files_make_7z(archive, items) : files_make_zip(archive, items));
            ASSERT_TRUE(files_write(tmp.path + "prog", "old"));
            ASSERT_EQ(chmod((tmp.path + "prog").c_str(), 0600), 0);
            int err = 0;
            {
                umask_scope mask(c.umask);
                err = seven ? FILE_un7z(archive, tmp.path) : FILE_unzip(archive, tmp.path);
            }
            EXPECT_EQ(err, 0);
            EXPECT_EQ(read(tmp.path + "prog"), "#!/bin/sh\n");
            EXPECT_EQ(mode_of(tmp.path + "prog"), c.file_mode) << std::oct << mode_of(tmp.path + "prog");
        }
    }
}

}  // namespace
