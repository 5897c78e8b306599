// Directory file reader: the body grammar as a table of catalogues and the
// tables they give, then the header, the missing or empty file and the
// no-file path through the whole read.
#include "installer/directory/dir_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/hl_init.h"
#include "files/file_error.h"
#include "installer/directory/file_table.h"
#include "installer/planning/plan_totals.h"
#include "installer/transfers/xfer_cleanup.h"
#include "tests/support/core_runtime.h"
#include "tests/support/mirror.h"

using namespace std::string_literals;

namespace {

// One line per version: "entry:os/spare/download/install/sig/disk/tile[lon,lat]|path|".
std::string describe_table()
{
    std::string out;
    // An entry holds the versions of one path, so a path listed twice prints two lines with the
    // same leading number, and the number of lines can exceed the number of entries. Order is the
    // table's own, so an expected string checks grouping and order as well as values.
    for (size_t e = 0; e < INST_file_table.size(); ++e) {
        for (const INST_file_version& v : INST_file_table[e]) {
            out += std::to_string(e) + ":" + std::to_string(v.os_code) + "/" + std::to_string(v.spare) + "/" +
                   std::to_string(static_cast<long long>(v.size_download)) + "/" +
                   std::to_string(static_cast<long long>(v.size_install)) + "/" + v.sig_want + "/" +
                   std::to_string(v.disk) + "/" + std::to_string(v.is_tile);
            // The cells are printed for tiles alone, so the expected line of an ordinary file ends
            // its numbers at the 0.
            if (v.is_tile)
                out += "[" + std::to_string(v.lon_cell) + "," + std::to_string(v.lat_cell) + "]";
            // The bars make blanks at the end of a path visible in a failed comparison.
            out += "|" + v.path + "|\n";
        }
    }
    return out;
}

// Reads `body` alone; returns the description, or "STOP:<path>" when the
// reader stopped at a path that names no file.
std::string read_body(const std::string& body)
{
    // The table is a global shared by the tests of this program; rows of an earlier case would
    // otherwise shift the entry numbers expected here.
    INST_file_table_clear();
    std::string no_file;
    // The body goes in as a begin and end pointer, so a zero byte inside it does not cut it short.
    // A nonzero result means the read stopped; the rows taken before the stop are still described,
    // ahead of STOP.
    if (INST_dir_read_body(body.data(), body.data() + body.size(), no_file) != 0)
        return describe_table() + "STOP:" + no_file;
    return describe_table();
}

struct BodyCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    std::string body;
    std::string table;
};

// The word after FILE appears in no expected row. Numbers are built as value * 10 + (character -
// '0') without checking for digits: "1A" gives 1 * 10 + 17 = 27, and the '-' in "+-5" counts as
// -3, giving -3 * 10 + 5 = -25. 4294967297 is 2^32 + 1 and wraps to 1. Above 2^24 floats are 2
// apart, so 16777217 becomes 16777216 and 16777219 becomes 16777220. Tile cells are 10 degrees
// wide: +40-120 gives (-120 + 180) / 10 = 6 and (40 + 90) / 10 = 13, while +90 would give 18, past
// the last row.
const BodyCase body_cases[] = {
    {"FieldsInOrder", "FILE x 2 7 10 20 abc A/b.txt\n", "0:2/7/10/20/abc/0/0|A/b.txt|\n"},
    {"DirJoinsTailWithoutSeparator", "DIR A/\nFILE x 0 0 1 1 s b\n", "0:0/0/1/1/s/0/0|A/b|\n"},
    {"FileBeforeAnyDirUsesTailAlone", "FILE x 0 0 1 1 s top.txt\nDIR A/\n", "0:0/0/1/1/s/0/0|top.txt|\n"},
    {"DiskCarriesToLaterFiles", "DISK 4\nFILE x 0 0 0 0 s A/a\nDISK 5 junk\nFILE x 0 0 0 0 s A/b\n",
     "0:0/0/0/0/s/4/0|A/a|\n1:0/0/0/0/s/5/0|A/b|\n"},
    {"DiskSignAloneIsZero", "DISK 3\nDISK -\nFILE x 0 0 0 0 s A/a\n", "0:0/0/0/0/s/0/0|A/a|\n"},
    {"DiskLettersCountAsDigits", "DISK 1A\nFILE x 0 0 0 0 s A/a\n", "0:0/0/0/0/s/27/0|A/a|\n"},
    {"OsCodeClamped", "FILE x -3 0 0 0 s A/a\nFILE x 9 0 0 0 s A/b\n",
     "0:0/0/0/0/s/0/0|A/a|\n1:6/0/0/0/s/0/0|A/b|\n"},
    {"MinusThenPlusIsPositive", "FILE x 0 -+12 0 0 s A/a\n", "0:0/12/0/0/s/0/0|A/a|\n"},
    {"PlusThenMinusCountsAsDigit", "FILE x 0 +-5 0 0 s A/a\n", "0:0/-25/0/0/s/0/0|A/a|\n"},
    {"IntegerWrapsAt32Bits", "FILE x 0 4294967297 0 0 s A/a\n", "0:0/1/0/0/s/0/0|A/a|\n"},
    {"SizeRoundsToFloat", "FILE x 0 0 16777217 16777219 s A/a\n", "0:0/0/16777216/16777220/s/0/0|A/a|\n"},
    {"LineEndsOfEveryKind", "FILE x 0 0 0 0 s A/a\r\nFILE x 0 0 0 0 s A/b\rFILE x 0 0 0 0 s A/c\0FILE x 0 0 0 0 s A/d"s,
     "0:0/0/0/0/s/0/0|A/a|\n1:0/0/0/0/s/0/0|A/b|\n2:0/0/0/0/s/0/0|A/c|\n3:0/0/0/0/s/0/0|A/d|\n"},
    {"EmptyAndBlankLinesAndIndentSkipped", "\n\n   \t\n \t FILE\tx 0 0 0 0 s A/a\n\n",
     "0:0/0/0/0/s/0/0|A/a|\n"},
    {"TailKeepsInnerAndTrailingBlanks", "FILE x 0 0 0 0 s A/my file.txt  \n",
     "0:0/0/0/0/s/0/0|A/my file.txt  |\n"},
    {"LowerCaseKeywordIgnored", "dir B/\nfile x 0 0 0 0 s A/a\nFILE x 0 0 0 0 s A/b\n", "0:0/0/0/0/s/0/0|A/b|\n"},
    {"KeywordRunOnIgnored", "FILEX x 0 0 0 0 s A/a\nDIRECT B/\nFILE x 0 0 0 0 s A/b\n",
     "0:0/0/0/0/s/0/0|A/b|\n"},
    {"DirAloneKeepsFolder", "DIR A/\nDIR\nFILE x 0 0 0 0 s b\n", "0:0/0/0/0/s/0/0|A/b|\n"},
    {"DirBlankEmptiesFolder", "DIR A/\nDIR \nFILE x 0 0 0 0 s b\n", "0:0/0/0/0/s/0/0|b|\n"},
    {"KeywordAtEndOfFileIgnored", "FILE x 0 0 0 0 s A/a\nFILE", "0:0/0/0/0/s/0/0|A/a|\n"},
    {"OtherLinesIgnored", "# comment\nVERSION 9\nFILE x 0 0 0 0 s A/a\n", "0:0/0/0/0/s/0/0|A/a|\n"},
    {"SkipWordInTailDropsLine", "FILE x 0 0 0 0 s A/Zoziv Evode Dizazodi/a\nFILE x 0 0 0 0 s A/900 red terrain\n", ""},
    {"SkipWordOtherCaseKept", "FILE x 0 0 0 0 s A/zoziv evode dizazodi/a\n",
     "0:0/0/0/0/s/0/0|A/zoziv evode dizazodi/a|\n"},
    {"SkipWordInFolderOnlyKept", "DIR A/900 red terrain/\nFILE x 0 0 0 0 s a\n",
     "0:0/0/0/0/s/0/0|A/900 red terrain/a|\n"},
    {"GoneSignatureKeptAsText", "FILE x 0 0 0 0 GONE A/a\n", "0:0/0/0/0/GONE/0/0|A/a|\n"},
    {"TileUnderFolderMarker", "DIR V/Global Scenery/\nFILE x 0 0 0 0 s +40-120.vsf\n",
     "0:0/0/0/0/s/0/1[6,13]|V/Global Scenery/+40-120.vsf|\n"},
    {"NoTileWithoutMarker", "FILE x 0 0 0 0 s V/scenery/+40-120.vsf\n", "0:0/0/0/0/s/0/0|V/scenery/+40-120.vsf|\n"},
    {"TileRejectedOutOfGrid", "FILE x 0 0 0 0 s V/Global Scenery/+90-120.vsf\n",
     "0:0/0/0/0/s/0/0|V/Global Scenery/+90-120.vsf|\n"},
};

class DirReadBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(DirReadBody, GivesTable)
{
    EXPECT_EQ(read_body(GetParam().body), GetParam().table);
}

// Without this naming function the cases would be reported by index, which changes when a row is
// inserted.
INSTANTIATE_TEST_SUITE_P(Grammar, DirReadBody, ::testing::ValuesIn(body_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirRead, FileLineStoppingAfterSizesHasEmptySignatureAndTail)
{
    // The first FILE line has no folder before it, so its path is wholly empty: it adds no row and
    // does not stop the read. The last one joins folder A/ with an empty tail, and the resulting
    // "A/" does stop it, even without a line end.
    EXPECT_EQ(read_body("FILE x 1 2 3 4\nDIR A/\nFILE x 1 2 3 4"), "STOP:A/");
    // One word after the sizes is taken as the signature, not as the path, so the tail is empty
    // here too.
    EXPECT_EQ(read_body("DIR A/\nFILE x 1 2 3 4 sig\n"), "STOP:A/");
}

TEST(DirRead, PathNamingNoFileStopsTheRead)
{
    // The row for A/a, read before the stop, stays in the table, and C/c after it is not reached.
    EXPECT_EQ(read_body("FILE x 0 0 0 0 s A/a\nDIR B/\nFILE x 0 0 0 0 s \nFILE x 0 0 0 0 s C/c\n"),
              "0:0/0/0/0/s/0/0|A/a|\nSTOP:B/");
    // A trailing "\" is no folder line: the path is skipped and the read goes on.
    EXPECT_EQ(read_body("FILE x 0 0 0 0 s A/b\\\nFILE x 0 0 0 0 s A/c\n"), "0:0/0/0/0/s/0/0|A/c|\n");
}

TEST(DirRead, PathsLeavingTheInstallFolderAreSkipped)
{
    const struct {
        const char* path;
        const char* logged;   // as the log line shows it
    } unsafe[] = {{"/etc/passwd", "/etc/passwd"}, {"A/../../x", "A/../../x"}, {"A/./x", "A/./x"}, {"A//x", "A//x"},
                  {"..", ".."}, {"C:/x", "C:/x"}, {"c:x", "c:x"}, {"A/x\ty", "A/x\\x09y"}, {"A/x\x7f", "A/x\\x7f"},
                  {"A/\x1b[2Jx\x1b]0;t\x07", "A/\\x1b[2Jx\\x1b]0;t\\x07"}};
    for (const auto& [path, logged] : unsafe) {
        // A fresh capture for each path lets the log be compared whole, which also proves that one
        // skipped path writes exactly one line.
        core_log_capture log;
        // The good line on both sides shows that the skip neither stops the read nor leaves an
        // empty entry: the second A/ok joins entry 0 as another version.
        const std::string body = std::string("FILE x 0 0 0 0 s A/ok\nFILE x 0 0 0 0 s ") + path +
                                 "\nFILE x 0 0 0 0 s A/ok\n";
        EXPECT_EQ(read_body(body), "0:0/0/0/0/s/0/0|A/ok|\n0:0/0/0/0/s/0/0|A/ok|\n") << path;
        // Control bytes are logged as \x and two hex digits, so a tab, an escape sequence or a
        // bell in a catalogue cannot act on the terminal that shows the log.
        EXPECT_EQ(log.text(), std::string("DIRECTORY: skipped a path that leaves the install folder: ") + logged + "\n");
    }
    // The check is on folder and tail joined: the tail "a" is harmless alone, but "../a" is
    // skipped.
    EXPECT_EQ(read_body("DIR ../\nFILE x 0 0 0 0 s a\n"), "");
    // A component is refused when it is exactly "." or ".."; names that merely begin with dots are
    // kept.
    EXPECT_EQ(read_body("FILE x 0 0 0 0 s A/..x/.y\n"), "0:0/0/0/0/s/0/0|A/..x/.y|\n");
}

// Paths no file system takes are skipped, each with one short log line;
// the longest that fit are kept.
TEST(DirRead, PathsTooLongForAFileSystemAreSkipped)
{
    const std::string name255(255, 'n'), name256(256, 'n');
    std::string path4096 = "A";
    // Starting from 1 character, 15 rounds of 256 reach 3841; another would make 4097, so the loop
    // ends there.
    while (path4096.size() + 256 <= 4096)
        path4096 += "/" + name255;
    // Fills up to exactly 4096: 3841, a slash and 254 letters. The last name thus has room for one
    // more letter, so adding "q" breaks the limit on the whole path and not the one of 255 on a
    // name.
    path4096 += "/" + std::string(4096 - path4096.size() - 1, 'p');
    const struct { std::string path; bool kept; } cases[] = {
        {"A/" + name255, true},
        {"A/" + name256, false},
        {name256 + "/a", false},
        {path4096, true},
        {path4096 + "q", false},
        {"A/" + std::string(1 << 20, 'm'), false},   // a 1 MiB name
    };
    for (const auto& c : cases) {
        core_log_capture log;
        const std::string table = read_body("FILE x 0 0 0 0 s A/ok\nFILE x 0 0 0 0 s " + c.path + "\n");
        const std::string ok = "0:0/0/0/0/s/0/0|A/ok|\n";
        // A kept path differs from A/ok and so opens entry 1; a skipped one leaves the table as
        // the good line made it.
        EXPECT_EQ(table, c.kept ? ok + "1:0/0/0/0/s/0/0|" + c.path + "|\n" : ok) << c.path.size();
        const std::string text = log.text();
        EXPECT_EQ(text.find("DIRECTORY: skipped a path too long") != std::string::npos, !c.kept) << c.path.size();
        // The bound holds for the 1 MiB name as well, so the log line cannot be carrying the whole
        // path.
        EXPECT_LT(text.size(), 400u) << c.path.size();
    }
}

// Reading through the file: header, reset of neighbours, results.
class DirReadFile : public ::testing::Test {
protected:
    MirrorTempDir dir;
    // Each call replaces the same file, so a test can read several catalogues in turn from one
    // path.
    std::string write(const std::string& data)
    {
        dir.write("directory.txt", data);
        return dir.path() + "/directory.txt";
    }
    // The quit flag is global; a value left by one test would reach the next.
    void TearDown() override { HL_quit_flag = 0; }
};

TEST_F(DirReadFile, AcceptedHeadersGiveTheSameTable)
{
    const std::string body = "DIR A/\nFILE x 0 0 5 6 s a\nFILE x 0 0 5 6 t a\n";
    const char* headers[] = {"I\n840\nINSTALLER\n", "A\n900\nINSTALLER\n", "\xEF\xBB\xBFI\n900 rest\nINSTALLER more\n",
                             "I\n\n  900\n\nINSTALLER\n"};
    for (const char* header : headers) {
        EXPECT_EQ(INST_dir_read(write(header + body)), 3) << header;
        EXPECT_EQ(describe_table(), "0:0/0/5/6/s/0/0|A/a|\n0:0/0/5/6/t/0/0|A/a|\n") << header;
    }
}

TEST_F(DirReadFile, HeaderOnlyGivesEmptyTable)
{
    // The last header line has no line end, so the end of the file has to close it.
    EXPECT_EQ(INST_dir_read(write("I\n900\nINSTALLER")), 3);
    EXPECT_TRUE(INST_file_table.empty());
}

// The table starts from nothing; what other modules derived from the last
// one is theirs to clear, so the reader leaves it alone.
TEST_F(DirReadFile, ReadStartsFromNothing)
{
    // Marker values, different from the cleared state, so that a reset by the reader would show in
    // the checks below.
    INST_totals.kb_to_download = 5;
    INST_totals.files_to_delete = 2;
    INST_cleanup_set.insert("/x/y/");
    ASSERT_EQ(INST_dir_read(write("I\n900\nINSTALLER\nFILE x 0 0 1 1 s A/a\n")), 3);
    // Marks the old row; the 0 found after the second read shows that the new row was built afresh
    // and did not inherit the mark.
    INST_file_table[0].back().to_download = 1;
    ASSERT_EQ(INST_dir_read(write("I\n900\nINSTALLER\nFILE x 0 0 1 1 s B/b\n")), 3);
    EXPECT_EQ(describe_table(), "0:0/0/1/1/s/0/0|B/b|\n");
    EXPECT_EQ(INST_file_table[0].back().to_download, 0);
    EXPECT_EQ(INST_totals.kb_to_download, 5.0f);
    EXPECT_EQ(INST_totals.files_to_delete, 2);
    EXPECT_EQ(INST_cleanup_set.size(), 1u);
    // These globals outlive the test, so the markers are taken out again.
    INST_totals = INST_totals_rec{};
    INST_cleanup_set.clear();
}

// The reader tells nobody: the notice is its caller's (the server check).
TEST_F(DirReadFile, RefusedHeaderGivesTwoAndEmptyTable)
{
    // Each header has one fault. In the second the blank line is passed over, so the FILE line
    // stands where INSTALLER is expected; INSTALLERS shows that the word must end there, unlike
    // "INSTALLER more" above.
    const char* headers[] = {"I\n901\nINSTALLER\n", "I\n900\n\n", "I\n900\nINSTALLERS\n", "X\n900\nINSTALLER\n",
                             "I\n900\nSERVERS\n"};
    for (const char* header : headers) {
        HL_quit_flag = 0;
        // A leftover entry, so the empty table checked below must come from the reader clearing
        // it.
        INST_file_table.emplace_back();
        EXPECT_EQ(INST_dir_read(write(std::string(header) + "FILE x 0 0 1 1 s A/a\n")), 2) << header;
        EXPECT_TRUE(INST_file_table.empty()) << header;
        EXPECT_EQ(HL_quit_flag, 0) << header;
    }
}

// A file the reader cannot take (none, empty, a path that names no file)
// gives the damaged result with the reason, an empty table and nothing
// raised: whose fault it is, is for the caller to judge.
TEST_F(DirReadFile, FileThatCannotBeTakenIsDamaged)
{
    const char* const header = "I\n900\nINSTALLER\n";
    const struct {
        const char* what;
        const char* data;   // null: no file at all
        std::string fault;
    } cases[] = {
        {"no file", nullptr, "it cannot be read (" + FILE_error_text(ENOENT) + ")"},
        {"empty", "", "it is empty"},
        {"a folder's path", "DIR A/folder/\nFILE x 0 0 1 1 s\n", "the path \"A/folder/\" of a FILE line names no file"},
        {"a name ending in /, after good lines", "FILE x 0 0 1 1 s A/a\nFILE x 0 0 1 1 s A/b/\nFILE x 0 0 1 1 s A/c\n",
         "the path \"A/b/\" of a FILE line names no file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the file of the case before, without which the case with no file would depend
        // on its place in the list.
        std::remove((dir.path() + "/directory.txt").c_str());
        // Three ways: null writes nothing and just names the path, an empty string writes a file
        // of no bytes without the header, and other data follows a good header so that the body is
        // what fails.
        const std::string path = c.data ? write(*c.data ? header + std::string(c.data) : "") : dir.path() + "/directory.txt";
        INST_file_table.emplace_back();
        core_log_capture log;
        std::string fault;
        EXPECT_EQ(INST_dir_read(path, &fault), INST_dir_damaged);
        EXPECT_EQ(fault, c.fault);
        // This matters most for the last case: A/a was read before the bad line, yet the whole
        // read drops it, whereas INST_dir_read_body alone leaves such rows in place.
        EXPECT_TRUE(INST_file_table.empty());
        EXPECT_EQ(HL_quit_flag, 0);
        EXPECT_EQ(log.text(), "");   // the caller logs it, knowing whose file it is
        EXPECT_EQ(INST_dir_read(path), INST_dir_damaged);   // the reason is optional
    }
}

}  // namespace
