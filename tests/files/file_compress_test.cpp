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
    EXPECT_EQ(FILE_unzip(tmp.path + "a.zip", tmp.path + "out/"), -105);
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

TEST(FileCompress, UnzipNeedsTheEntrysFolder)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_make_zip(tmp.path + "a.zip", {{"x/y.txt", "y"}}));
    core_log_capture log;
    EXPECT_EQ(FILE_unzip(tmp.path + "a.zip", tmp.path), ENOENT);
    EXPECT_NE(log.text().find("line = 409"), std::string::npos);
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
// sizes, data descriptors, streams, and names under "./". Each extracts
// whole within a budget of its true size. The same archive with one byte of
// its last central name flipped (the local header keeps the true name) is
// refused as damaged, and nothing is written for that entry.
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

// Entries packed by a method other than stored or deflated are refused
// before any of them is read, with an error that says so, even where the
// packed bytes are as many as the file's (and a reader that copied them
// would find the sizes agree). An entry whose local header lies past the
// 4 GiB that the reader reaches is refused as damaged. The entries before
// stay.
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
        {"Python zip64 local header offset",
         python + "zipfile.ZIP64_LIMIT = 16\n"
                  "with zipfile.ZipFile('../x.zip', 'w') as z:\n    z.write('a.txt')\n    z.write('sub/b.txt')\nEOF",
         FILE_ERR_ZIP_CORRUPT, {"a.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core_temp_dir tmp;
        write_tool_sources(tmp.path + "src/");
        ASSERT_TRUE(files_run_in(tmp.path + "src/", c.script));
        ASSERT_EQ(FILE_create_folder(tmp.path + "out/"), 0);
        ASSERT_EQ(FILE_create_folder(tmp.path + "out/sub/"), 0);
        std::vector<std::string> written;
        FILE_unpack_opts opts;
        opts.written = &written;
        EXPECT_EQ(FILE_unzip(tmp.path + "x.zip", tmp.path + "out/", nullptr, 0, opts), c.err);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(files_below(tmp.path + "out/"), c.written);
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

TEST(FileCompress, Un7zWritesFilesAndSkipsFolders)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_make_7z(tmp.path + "a.7z", {{"d/", ""}, {"d/a.txt", "alpha"}, {"b.txt", std::string(70000, 'b')}}));
    ASSERT_EQ(FILE_create_folder(tmp.path + "out/"), 0);
    EXPECT_EQ(FILE_un7z(tmp.path + "a.7z", tmp.path + "out/"), ENOENT) << "folder d is not created";
    ASSERT_EQ(FILE_create_folder(tmp.path + "out/d/"), 0);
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
                EXPECT_NE(err, 0);   // 1, or 20001 where a link's target is read with the header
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
    EXPECT_EQ(FILE_un7z(tmp.path + "damaged.7z", tmp.path + "out/"), 1);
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
