// Server list reader: the keyword grammar as a table of list bodies and the
// folder and records they give, the newer-installer stop, and the records
// the HTTP client could not take.
#include "installer/servers/server_list.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/directory/text_scan.h"
#include "tests/support/core_runtime.h"

using namespace std::string_literals;

namespace {

struct ListResult {
    bool ended = true;
    std::string page;
    std::string folder;
    std::string records;   // "host|path|third" joined by ";"
};

ListResult scan(const std::string& body, int beta = 0)
{
    INST_server_list.clear();
    INST_release_folder = "Not Yet Scanned";
    INST_beta_wanted = beta;
    TXT_cursor t{body.data(), body.data() + body.size()};
    ListResult r;
    r.ended = INST_server_list_scan(t, r.page);
    r.folder = INST_release_folder;
    for (const INST_server_rec& rec : INST_server_list)
        r.records += (r.records.empty() ? "" : ";") + rec.host + "|" + rec.path + "|" + rec.third;
    return r;
}

struct ListCase {
    const char* name;
    std::string body;
    int beta;
    std::string folder;
    std::string records;
};

const ListCase list_cases[] = {
    {"FinalSelectedWithoutBeta", "BETA b\nFINAL f\nSERVER h\n/p/\nx\n", 0, "f", "h|/p/f/|x"},
    {"BetaSelectedWithBeta", "FINAL f\nSERVER h\n/p/\nx\nBETA b\n", 1, "b", "h|/p/Not Yet Scanned/|x"},
    {"FolderCountsForLaterRecordsOnly", "SERVER h1\n/p/\n1\nFINAL f\nSERVER h2\n/q/\n2\n", 0, "f",
     "h1|/p/Not Yet Scanned/|1;h2|/q/f/|2"},
    {"LastSelectedFolderWins", "FINAL a\nFINAL b\n", 0, "b", ""},
    {"FolderKeepsBlanks", "FINAL  my folder  \n", 0, "my folder  ", ""},
    {"KeywordAloneEmptiesFolder", "FINAL\nSERVER h\n/p/\nx", 0, "", "h|/p//|x"},
    {"LineEndsGiveSameValues", "FINAL f\r\nSERVER h\r\n/p/\r\nx\r\n"s, 0, "f", "h|/p/f/|x"},
    {"LoneCrAndNul", "FINAL f\rSERVER h\0/p/\rx"s, 0, "f", "h|/p/f/|x"},
    {"IndentedKeywords", "  \tFINAL f\n\t SERVER h\n  /p/\n  x\n", 0, "f", "h|/p/f/|x"},
    {"IgnoredLines", "SERVERS h\nfinal f\nFINALLY f\nINS_VERSION\n# SERVER h\n", 0, "Not Yet Scanned", ""},
    {"BlankLinesInsideRecordSkipped", "FINAL f\nSERVER h\n\n\n/p/\n \n\nx\n", 0, "f", "h|/p/f/|x"},
    // The line after "SERVER" is its path whatever it holds; this one does not
    // start with "/", so the record is dropped, and "/p/" was its third value.
    {"ServerTakesNextLineWhole", "FINAL f\nSERVER h\nSERVER g\n/p/\nSERVER k\n/q/\ny\n", 0, "f", "k|/q/f/|y"},
    // A host with a blank (trailing ones too) names no server: dropped.
    {"HostWithTrailingBlanksDropped", "FINAL f\nSERVER h  \n/p/\nx\n", 0, "f", ""},
    {"TwoEqualBlocksGiveTwoRecords", "FINAL f\nSERVER h\n/p/\nx\nSERVER h\n/p/\nx\n", 0, "f", "h|/p/f/|x;h|/p/f/|x"},
    {"EndOfListStopsReading", "FINAL f\nENDOFLIST\nSERVER h\n/p/\nx\nINS_VERSION 99999 a b\n", 0, "f", ""},
    {"EndOfListAtEndOfFile", "FINAL f\nSERVER h\n/p/\nx\nENDOFLIST", 0, "f", "h|/p/f/|x"},
    {"OlderOrEqualVersionGoesOn", "INS_VERSION 20603 a b\nINS_VERSION -30000 a b\nFINAL f\n", 0, "f", ""},
    {"LongValuesReadWhole", "FINAL " + std::string(5000, 'f') + "\n", 0, std::string(5000, 'f'), ""},
};

class ServerListScan : public ::testing::TestWithParam<ListCase> {};

TEST_P(ServerListScan, GivesFolderAndRecords)
{
    const ListCase& c = GetParam();
    const ListResult r = scan(c.body, c.beta);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.folder, c.folder);
    EXPECT_EQ(r.records, c.records);
}

INSTANTIATE_TEST_SUITE_P(Grammar, ServerListScan, ::testing::ValuesIn(list_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServerList, NewerInstallerStopsAtItsLine)
{
    struct VersionCase {
        std::string line;
        bool stops;
        std::string page;
    };
    const VersionCase cases[] = {
        {"INS_VERSION 20604 2.07 http://host/new.html", true, "http://host/new.html"},
        {"INS_VERSION +20604 x p", true, "p"},
        {"INS_VERSION -+20604 x p", true, "p"},
        {"INS_VERSION 2060a x p", true, "p"},   // 'a' counts as 49: 20649
        {"INS_VERSION 20604", true, ""},
        {"INS_VERSION 20603 x p", false, ""},
        {"INS_VERSION -20604 x p", false, ""},
    };
    for (const VersionCase& c : cases) {
        const ListResult r = scan("FINAL f\nSERVER h1\n/p/\n1\n" + c.line + "\nSERVER h2\n/p/\n2\n");
        EXPECT_EQ(r.ended, !c.stops) << c.line;
        EXPECT_EQ(r.page, c.page) << c.line;
        EXPECT_EQ(r.records, c.stops ? "h1|/p/f/|1" : "h1|/p/f/|1;h2|/p/f/|2") << c.line;
    }
}

TEST(ServerList, RecordsTheClientCannotTakeAreDropped)
{
    EXPECT_EQ(scan("SERVER").records, "");
    EXPECT_EQ(scan("FINAL f\nSERVER h/\n/p/\nx\nSERVER h\\\n/p/\nx\nSERVER h\np/\nx\nSERVER ok\n/p/\nx\n").records,
              "ok|/p/f/|x");
    EXPECT_EQ(scan("FINAL f\nSERVER h\n").records, "");   // path "f/" lacks the leading "/"
}

// A host holding a blank or a control byte could never be asked: the list
// drops it once, with its log line, and keeps the records around it.
TEST(ServerList, HostWithABlankIsDroppedWithALogLine)
{
    core_log_capture log;
    const char* hosts[] = {"www.a b.example", "trailing ", "tab\there", "bell\x07"};
    for (const char* host : hosts) {
        const std::string body = std::string("FINAL f\nSERVER ok1\n/p/\nx\nSERVER ") + host +
                                 "\n/p/\ny\nSERVER ok2\n/q/\nz\n";
        EXPECT_EQ(scan(body).records, "ok1|/p/f/|x;ok2|/q/f/|z") << host;
    }
    const std::string text = log.text();
    EXPECT_EQ(core_count(text, "SERVERS: dropped a server record"), 4) << text;
    EXPECT_NE(text.find("host 'www.a b.example'"), std::string::npos) << text;
    // The list's text is logged with its control bytes escaped.
    EXPECT_NE(text.find("host 'tab\\x09here'"), std::string::npos) << text;
    EXPECT_NE(text.find("host 'bell\\x07'"), std::string::npos) << text;
    EXPECT_EQ(text.find_first_of("\t\x07"), std::string::npos) << text;
}

}  // namespace
