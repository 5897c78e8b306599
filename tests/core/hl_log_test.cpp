// The log writer (its escaping and its writing at the file's end) and the
// start-up report's lines that depend on the machine's figures.
#include "core/hl_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/core_runtime.h"

namespace {

TEST(HlLog, PhysicalMemoryLineSaturatesAtFourGigabytes)
{
    const struct {
        uint64_t total;
        const char* line;
    } rows[] = {
        {0, "Physical Memory: 0\n"},
        {536870912ull, "Physical Memory: 536870912\n"},
        {0xFFFFFFFEull, "Physical Memory: 4294967294\n"},
        {0xFFFFFFFFull, "Physical Memory: more than 4 GB.\n"},
        {0x100000000ull, "Physical Memory: more than 4 GB.\n"},
        {25273032704ull, "Physical Memory: more than 4 GB.\n"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(HL_physical_memory_line(r.total), r.line) << r.total;
}

// Whatever a caller writes, the file holds no control byte but the line
// feeds and tabs, and no byte that is no UTF-8: each is "\xNN", a backslash
// "\\", and text stays as it is, also when a character comes in pieces.
TEST(HlLog, WriterEscapesWhatItWrites)
{
    const struct {
        std::vector<std::string> pieces;   // written one after another
        const char* logged;
    } cases[] = {
        {{"plain: 100% \"q\"\n"}, "plain: 100% \"q\"\n"},
        {{"title \x1b]0;owned\x07 colour \x1b[31mred\n"}, "title \\x1b]0;owned\\x07 colour \\x1b[31mred\n"},
        {{"a", std::string(1, '\0'), "b\n"}, "a\\x00b\n"},
        {{"del\x7f cr\r vt\v bs\b\n"}, "del\\x7f cr\\x0d vt\\x0b bs\\x08\n"},
        {{"os_dir_temp\t\t\t=/tmp/\n\n"}, "os_dir_temp\t\t\t=/tmp/\n\n"},
        {{"C1 csi\xc2\x9b" "2J nel\xc2\x85 pad\xc2\x80 apc\xc2\x9f\n"},
         "C1 csi\\xc2\\x9b" "2J nel\\xc2\\x85 pad\\xc2\\x80 apc\\xc2\\x9f\n"},
        {{"8-bit csi\x9b" "2J osc\x9d st\x9c\n"}, "8-bit csi\\x9b" "2J osc\\x9d st\\x9c\n"},
        {{"no UTF-8 \xff \xc3 \xe2\x82 \xc0\xaf \xed\xa0\x80\n"},
         "no UTF-8 \\xff \\xc3 \\xe2\\x82 \\xc0\\xaf \\xed\\xa0\\x80\n"},
        {{"back\\slash \\x1b\n"}, "back\\\\slash \\\\x1b\n"},
        {{"caf\xc3\xa9 \xd0\x9c\xd0\xb8\xd1\x80 \xe2\x82\xac \xf0\x9f\x98\x80 nbsp\xc2\xa0\n"},
         "caf\xc3\xa9 \xd0\x9c\xd0\xb8\xd1\x80 \xe2\x82\xac \xf0\x9f\x98\x80 nbsp\xc2\xa0\n"},
        {{"split \xe2", "\x82", "\xac and \xc2", "\x9b", "\n"}, "split \xe2\x82\xac and \\xc2\\x9b\n"},
    };
    for (const auto& c : cases) {
        core_log_capture log;
        for (const std::string& piece : c.pieces)
            HL_log << piece;
        EXPECT_EQ(log.text(), c.logged) << c.logged;
    }
}

// Outside text marked as such has its line feeds and tabs escaped too, so
// it can neither break nor indent a line, while the program's own around
// it stay; held text written out in part keeps the two apart.
TEST(HlLog, OutsideTextCannotBreakALine)
{
    core_log_capture log;
    HL_log << "name\t=" << HL_outside("a\tb\nFAKE: line \x1b[2J\\") << "\n";
    EXPECT_EQ(log.text(), "name\t=a\\x09b\\x0aFAKE: line \\x1b[2J\\\\\n");

    const std::string filler(9000, 'f');
    HL_log << filler << HL_outside("x\ny") << "\t\n" << HL_outside(std::string(70000, '\t')) << "\n";
    HL_log_close();
    std::string tabs;
    for (int i = 0; i < 70000; ++i)
        tabs += "\\x09";
    EXPECT_EQ(core_read_file(log.file), "name\t=a\\x09b\\x0aFAKE: line \\x1b[2J\\\\\n" + filler + "x\\x0ay\t\n" + tabs + "\n");

    std::ostringstream other;
    other << HL_outside("t\tn\n");
    EXPECT_EQ(other.str(), "t\\x09n\\x0a");
}

// Lines longer than what the writer holds back, and text flushed before
// its line ends, reach the file whole and escaped.
TEST(HlLog, LongLinesAndFlushedPiecesReachTheFileWhole)
{
    core_log_capture log;
    const std::string long_line(100000, 'x');
    HL_log << long_line << "\x1b\n";
    HL_log << "half";
    HL_log.flush();
    EXPECT_EQ(log.text(), long_line + "\\x1b\nhalf");
    HL_log << " and the rest\n";
    HL_log_close();
    EXPECT_EQ(core_read_file(log.file), long_line + "\\x1b\nhalf and the rest\n");
    HL_log << "lost while closed\n";
    EXPECT_EQ(core_read_file(log.file), long_line + "\\x1b\nhalf and the rest\n");
}

// A second process that opens (and so empties) the log while a first one
// writes it: the first one's next lines follow the second one's, and the
// file never holds the hole of NULs its old offset would leave.
TEST(HlLog, TwoProcessesWritingOneLogLeaveNoHole)
{
    core_log_capture log;
    std::string first(300, 'a');
    first += "\n";
    HL_log << first;
    HL_log.flush();
    const core_child_end second = core_run_child(log.dir.path, [&] {
        if (HL_log_open(log.file) != 0)
            std::_Exit(3);
        HL_log << "second run\n";
        HL_log_close();
        std::_Exit(0);
    });
    ASSERT_TRUE(second.exited);
    ASSERT_EQ(second.code, 0);
    HL_log << "first run goes on\n";
    const std::string text = log.text();
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text, "second run\nfirst run goes on\n");
}

}  // namespace
