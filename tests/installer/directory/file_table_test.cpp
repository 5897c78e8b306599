// File table: grouping of consecutive versions with the same path into
// entries, and the no-file check.
#include "installer/directory/file_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds one version per path ("" entries of `paths` stand for lines the
// reader dropped: nothing is added for them) and returns the entries as
// "path*count" joined by blanks.
std::string group(const std::vector<std::string>& paths)
{
    // The table is one global shared by every test in the program, so it is emptied first; entries
    // left by an earlier case would otherwise show up in the returned text.
    INST_file_table_clear();
    std::string prev;
    for (const std::string& p : paths) {
        // Skipping the add also leaves `prev` as it was, so {"A", "", "A"} still compares the
        // second "A" with the first and gives "A*2".
        if (p.empty())
            continue;
        INST_file_version v;
        v.path = p;
        // `prev` carries the last accepted path from one call to the next and must start empty for
        // a fresh table. The version is moved in, so the message uses `p` and not `v.path`.
        EXPECT_EQ(INST_file_table_add(std::move(v), prev), 0) << p;
    }
    std::string out;
    for (const INST_file_entry& e : INST_file_table) {
        // Each version is held against the first of its entry, because the text built below names
        // an entry by its front path alone.
        for (const INST_file_version& v : e)
            EXPECT_EQ(v.path, e.front().path);
        out += (out.empty() ? "" : " ") + e.front().path + "*" + std::to_string(e.size());
    }
    return out;
}

struct GroupCase {
    std::vector<std::string> paths;
    std::string entries;
};

TEST(FileTable, GroupsConsecutiveEqualPaths)
{
    // Only the path just before counts, not the whole table: in {"A", "B", "A"} the last "A" opens
    // a third entry. Comparison is byte for byte, so case and a trailing blank separate paths; in
    // "A*1 A *1" the blank before the second star belongs to the path.
    const GroupCase cases[] = {
        {{"A", "A", "B"}, "A*2 B*1"},
        {{"A", "B", "A"}, "A*1 B*1 A*1"},
        {{"A", "", "A"}, "A*2"},
        {{"A", "a"}, "A*1 a*1"},
        {{"A", "A "}, "A*1 A *1"},
        {{}, ""},
    };
    for (const GroupCase& c : cases)
        EXPECT_EQ(group(c.paths), c.entries);
}

TEST(FileTable, NewestVersionIsLastAndKeepsItsFields)
{
    INST_file_table_clear();
    std::string prev;
    for (const char* sig : {"old", "new"}) {
        INST_file_version v;
        v.path = "A/x";
        v.sig_want = sig;
        ASSERT_EQ(INST_file_table_add(std::move(v), prev), 0);
    }
    // Both versions share one entry, in the order they were added: the front is the oldest, the
    // back the newest.
    ASSERT_EQ(INST_file_table.size(), 1u);
    EXPECT_EQ(INST_file_table[0].front().sig_want, "old");
    EXPECT_EQ(INST_file_table[0].back().sig_want, "new");
    EXPECT_EQ(prev, "A/x");
}

TEST(FileTable, PathWithoutFileIsRefusedAndChangesNothing)
{
    INST_file_table_clear();
    std::string prev;
    INST_file_version a;
    a.path = "A/x";
    ASSERT_EQ(INST_file_table_add(std::move(a), prev), 0);
    // A path that is empty or ends in the separator names no file. The add answers 1 for it
    // instead of 0.
    for (const char* bad : {"A/", "", "/"}) {
        INST_file_version v;
        v.path = bad;
        EXPECT_EQ(INST_file_table_add(std::move(v), prev), 1) << bad;
    }
    // `prev` has to survive a refusal too; were it overwritten with "A/", a following "A/x" would
    // no longer join its entry.
    EXPECT_EQ(prev, "A/x");
    ASSERT_EQ(INST_file_table.size(), 1u);
    EXPECT_EQ(INST_file_table[0].size(), 1u);
}

TEST(FileTable, SignatureForms)
{
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
    // Exactly 32 hex digits in either case, or both mixed, count as an MD5; 31 or 33 digits, or a
    // single "g" among 32 characters, do not.
    const struct { std::string sig; int md5; } forms[] = {
        {md5, 1}, {upper, 1}, {std::string(32, 'F'), 1}, {"0123456789aBcDeF0123456789AbCdEf", 1},
        {std::string(31, 'a'), 0}, {std::string(33, 'a'), 0}, {std::string(31, 'a') + "g", 0},
        {"GONE", 0}, {"NONE", 0}, {"", 0},
    };
    for (const auto& f : forms)
        EXPECT_EQ(INST_sig_is_md5(f.sig), f.md5) << f.sig;

    // Case is ignored only between two MD5s. Everything else must match exactly, and the 32-byte
    // text with non-hex letters shows that the length alone does not earn the looser comparison.
    const struct { std::string a, b; bool same; } pairs[] = {
        {md5, md5, true}, {md5, upper, true}, {upper, md5, true},
        {md5, "1123456789abcdef0123456789abcdef", false},
        {"GONE", "GONE", true}, {"GONE", "gone", false}, {"NONE", "none", false}, {"", "", true},
        {"nonhex-but-32-bytes-long-1234567", "NONHEX-BUT-32-BYTES-LONG-1234567", false},
        {md5, "", false},
    };
    for (const auto& p : pairs)
        EXPECT_EQ(INST_sig_same(p.a, p.b), p.same) << p.a << " / " << p.b;
}

}  // namespace
