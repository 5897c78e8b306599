// Mapped files, the header check and the header writer.
#include "files/vmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_ops.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"

namespace {

// Checks VMAP_file, which views a file, a part of one or a resource as the bytes from begin to
// end, and the ouf_ functions that write a file behind a header. check_file compares that header
// with a list of accepted versions ended by 0. It returns the version found, or 0 for a refusal,
// and on success leaves the cursor on the body. Writing goes through ouf_open, ouf_stream and
// ouf_close, which share one current output, and the result of the close tells whether the file
// was saved.
const int v900[] = {900, 0};

// A view over exactly `text`'s bytes in a heap block of that size, so a
// read past its end is caught by the address sanitizer.
struct exact_view {
    std::unique_ptr<char[]> bytes;
    // Declared after the block it points into, so it is destroyed first.
    VMAP_file f;
    // An empty text still gets a block of one byte, but end equals begin, so that byte lies
    // outside the view.
    explicit exact_view(const std::string& text) : bytes(new char[text.size() ? text.size() : 1])
    {
        std::copy(text.begin(), text.end(), bytes.get());
        f.begin = f.cursor = bytes.get();
        f.end = bytes.get() + text.size();
        // The view is marked as memory, as a resource is, because unique_ptr owns the bytes and
        // there is no mapping to undo.
        f.in_memory = 1;
    }
    std::string rest() const { return std::string(f.cursor, f.end); }
};

TEST(Vmap, MissingAndEmptyFilesMapNothing)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_write(tmp.path + "empty", ""));
    // The last path is the folder itself, which must map nothing, just like an empty or a missing
    // file.
    for (const std::string& p : {tmp.path + "empty", tmp.path + "missing", tmp.path}) {
        VMAP_file f(p);
        EXPECT_EQ(f.begin, nullptr) << p;
        EXPECT_EQ(f.check_file(VMAP_text, v900, "TRANSLATION"), 0);
        EXPECT_EQ(f.path, p);
    }
}

TEST(Vmap, TextHeaders)
{
    // A version of 0 stands for a refusal. Blank lines and leading blanks are skipped before each
    // part, and text after the first letter, the version or the type word is ignored. The type
    // word must end where it should, so "TRANSLATIONS" is refused while "TRANSLATION extra text"
    // passes.
    struct Case {
        std::string text;
        const char* word;
        int version;
        std::string body;  // what the cursor stands on afterwards
    } cases[] = {
        {"A\n900\nTRANSLATION\nbody", "TRANSLATION", 900, "body"},
        {"A\r\n900\r\nTRANSLATION\r\nbody\r\n", "TRANSLATION", 900, "body\r\n"},
        {"A\n\n\n  900\n\r\n\tTRANSLATION\n\n  body", "TRANSLATION", 900, "body"},
        {"\xEF\xBB\xBF" "A\n900\nTRANSLATION\nbody", "TRANSLATION", 900, "body"},
        {"I and more words\n900 version\nTRANSLATION extra text\nbody", "TRANSLATION", 900, "body"},
        {"A\n+900\nTRANSLATION", "TRANSLATION", 900, ""},
        {"A\n900\nTRANSLATION", "TRANSLATION", 900, ""},
        {"I\n10 version\n_key 1\n", nullptr, 0, ""},   // 10 is not in the list
        {"a\n900\nTRANSLATION\n", "TRANSLATION", 0, ""},  // lower-case first byte
        {" A\n900\nTRANSLATION\n", "TRANSLATION", 0, ""}, // blank first byte
        {"A\n901\nTRANSLATION\n", "TRANSLATION", 0, ""},
        {"A\n-900\nTRANSLATION\n", "TRANSLATION", 0, ""},
        {"A\n900\nTRANSLATIONS\n", "TRANSLATION", 0, ""},
        {"A\n900\ntranslation\n", "TRANSLATION", 0, ""},
        {"A\n9x0\nTRANSLATION\n", "TRANSLATION", 0, ""},
        {"A\n99999999999999999999\nTRANSLATION\n", "TRANSLATION", 0, ""},
        {"\xEF\xBB\xBF", "TRANSLATION", 0, ""},  // three bytes: no byte-order mark, no "A"
        {"A", "TRANSLATION", 0, ""},
        {"A\n900\n", "TRANSLATION", 0, ""},
    };
    for (const Case& c : cases) {
        exact_view v(c.text);
        EXPECT_EQ(v.f.check_file(VMAP_text, v900, c.word), c.version) << c.text;
        // The cursor is checked only after a success; no place is promised for it after a refusal.
        if (c.version) {
            EXPECT_EQ(v.rest(), c.body) << c.text;
        }
    }
}

// A version is decimal digits alone: each reader's header with a byte
// other than a digit in its version is refused, also where that byte taken
// as a digit (its code less that of "0") would sum to an accepted version.
TEST(Vmap, VersionIsDigitsAlone)
{
    const int v840_900[] = {840, 900, 0}, v820[] = {820, 0};
    // With ':' taken as a digit worth 58 - 48 = 10, "89:" would come to 800 + 90 + 10 = 900.
    // Likewise "/D" would be -1 * 10 + 20 = 10. Both have to be refused although the sums are
    // accepted versions.
    const struct {
        const char* reader;
        const int* versions;
        const char* word;          // null: no type line
        std::vector<const char*> good, bad;
    } readers[] = {
        {"translation", VMAP_translation_versions, "TRANSLATION", {"900", "+900"}, {"89:", "8:0", "91&", "9/:", "9x0"}},
        {"DVD marker", VMAP_dvd_versions, "DVD", {"900"}, {"89:", "8:0", "91&", "9/:", "900:"}},
        {"directory file", v840_900, "INSTALLER", {"840", "900"}, {"83:", "7>0", "89:", "9/:"}},
        {"server list", v820, "SERVERS", {"820"}, {"81:", "7<0", "820x", "-"}},
        {"preferences", VMAP_pref_versions, nullptr, {"10", "010"}, {"0:", "00:", "/D", "1\x7f"}},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        const std::string type_line = r.word ? std::string(r.word) + "\n" : std::string();
        for (const char* version : r.good) {
            exact_view v(std::string("I\n") + version + " version\n" + type_line + "body");
            // The lists hold different versions, so it is enough that some version is returned.
            EXPECT_NE(v.f.check_file(VMAP_text, r.versions, r.word), 0) << version;
            EXPECT_EQ(v.rest(), "body") << version;
        }
        for (const char* version : r.bad) {
            exact_view v(std::string("I\n") + version + "\n" + type_line);
            EXPECT_EQ(v.f.check_file(VMAP_text, r.versions, r.word), 0) << version;
        }
    }
}

TEST(Vmap, VersionLineRestAndNoTypeWord)
{
    const int v10[] = {10, 0};
    exact_view v("I\n10 version\n_stream_count 0\n");
    std::string rest;
    // The last argument receives what follows the number, without the blank between them. With no
    // type word, the body begins right after the version line.
    EXPECT_EQ(v.f.check_file(VMAP_text, v10, nullptr, &rest), 10);
    EXPECT_EQ(rest, "version");
    EXPECT_EQ(v.rest(), "_stream_count 0\n");
}

TEST(Vmap, BinaryHeaders)
{
    // The letter gives the byte order of the four bytes after it. After "i" the lowest comes
    // first, 0x84 + 3 * 256 = 900; after "a" the highest comes first, and swap is set. Lengths are
    // given because the bytes contain zeros.
    struct Case {
        std::string bytes;
        int version, swap;
    } cases[] = {
        {std::string("i\x84\x03\x00\x00", 5), 900, 0},
        {std::string("a\x00\x00\x03\x84", 5), 900, 1},
        {std::string("i\x84\x03", 3), 0, 0},
        {std::string("x\x84\x03\x00\x00", 5), 0, 0},
    };
    for (const Case& c : cases) {
        exact_view v(c.bytes);
        EXPECT_EQ(v.f.check_file(VMAP_binary, v900, nullptr), c.version);
        if (c.version) {
            EXPECT_EQ(v.f.swap, c.swap);
            EXPECT_EQ(v.f.cursor, v.f.begin + 5);
        }
    }
}

TEST(Vmap, ScannersStopAtTheEnd)
{
    exact_view v("  STR");
    EXPECT_FALSE(v.f.VMAP_match_word("STRING"));
    // The failed match has still skipped the leading blanks, but no letter of the word.
    EXPECT_EQ(v.rest(), "STR");
    EXPECT_TRUE(v.f.VMAP_match_word("STR"));
    // The end of the data counts as the end of a line but not as a blank, so the strict match
    // further down refuses a word that ends there.
    EXPECT_TRUE(v.f.VMAP_at_eol());
    EXPECT_FALSE(v.f.VMAP_at_blank());
    v.f.VMAP_skip_eols();
    v.f.VMAP_skip_to_eol();
    v.f.VMAP_skip_blanks();
    EXPECT_EQ(v.f.cursor, v.f.end);
    exact_view w("STRING");
    EXPECT_FALSE(w.f.VMAP_match_word("STRING", true)) << "a blank must follow";
    exact_view x("STRING\tx");
    EXPECT_TRUE(x.f.VMAP_match_word("STRING", true));
    // The blank that must follow is only looked at; it is left for the next scan.
    EXPECT_EQ(x.rest(), "\tx");
}

TEST(Vmap, ResourcesAndOffsets)
{
    {
        VMAP_file f("RESOURCE:no_such_thing.txt");
        EXPECT_EQ(f.begin, nullptr);
        // A resource that is not found is still marked as memory, and closing clears the mark.
        EXPECT_EQ(f.in_memory, 1);
        f.VMAP_close();
        EXPECT_EQ(f.in_memory, 0);
    }
    VMAP_file r("RESOURCE:french.txt");
    ASSERT_NE(r.begin, nullptr);
    EXPECT_EQ(r.check_file(VMAP_text, v900, "TRANSLATION"), 900);
    core_temp_dir tmp;
    std::string data;
    for (int i = 0; i < 10000; i++)
        data += static_cast<char>('a' + i % 26);
    ASSERT_TRUE(files_write(tmp.path + "f", data));
    // The offset is not a multiple of the page size, as a mapping needs, yet the view must begin
    // exactly there: 5003 is 192 * 26 + 11, so the first letter is 'l'.
    VMAP_file f(tmp.path + "f", 5003, 100);
    ASSERT_NE(f.begin, nullptr);
    EXPECT_EQ(std::string(f.cursor, f.end), data.substr(5003, 100));
    // A length of 0 means up to the end of the file, here one byte. The same object is used again
    // for the new range.
    f.VMAP_map(tmp.path + "f", 9999, 0);
    EXPECT_EQ(std::string(f.cursor, f.end), data.substr(9999));
}

TEST(Vmap, OufOpenWritesTheHeader)
{
    core_temp_dir tmp;
    // This text adds nothing to the version line, while any other, as in the next file, is
    // appended to it as given.
    ASSERT_TRUE(ouf_open(tmp.path + "a.prf", VMAP_text, 10, "no-copyright-string"));
    ouf_stream() << "_key 1\n";
    EXPECT_EQ(ouf_close(), 0);
    EXPECT_EQ(core_read_file(tmp.path + "a.prf"), "I\n10 version\n_key 1\n");
    // The extension is put into lower case on disk; the rest of the name keeps its capital.
    ASSERT_TRUE(ouf_open(tmp.path + "B.TXT", VMAP_text, 900, " (c) someone"));
    EXPECT_EQ(ouf_close(), 0);
    EXPECT_EQ(core_read_file(tmp.path + "B.txt"), "I\n900 version (c) someone\n");
    ASSERT_TRUE(ouf_open(tmp.path + "bin", VMAP_binary, 900, ""));
    EXPECT_EQ(ouf_close(), 0);
    EXPECT_EQ(core_read_file(tmp.path + "bin"), std::string("i\x84\x03\x00\x00", 5));
    std::vector<std::string> names;
    std::vector<int> kinds;
    // Three files and nothing else: no working file is left beside them.
    EXPECT_EQ(FILE_list_folder(tmp.path, 0, names, kinds), 3);
}

TEST(Vmap, OufOpenCreatesTheMissingLastFolder)
{
    core_temp_dir tmp;
    ASSERT_TRUE(ouf_open(tmp.path + "new/a.prf", VMAP_text, 10, "no-copyright-string"));
    EXPECT_EQ(ouf_close(), 0);
    EXPECT_EQ(core_read_file(tmp.path + "new/a.prf"), "I\n10 version\n");
    core_log_capture log;
    // Two folders are missing here, and only the last one of a path is ever made. Writing to the
    // stream afterwards does no harm, and the close reports the failure.
    EXPECT_FALSE(ouf_open(tmp.path + "x/y/a.prf", VMAP_text, 10, "no-copyright-string"));
    ouf_stream() << "lost\n";
    EXPECT_NE(ouf_close(), 0);
    EXPECT_NE(log.text().find("I could not save the file!"), std::string::npos);
    EXPECT_FALSE(FILE_entry_exists(tmp.path + "x"));
}

// In a child: rewrites `path` under a small file size limit; exit 0 when
// the close reported the failure and the old file is whole.
void rewrite_under_size_limit(const std::string& dir)
{
    // SIGXFSZ would end the process by default. When it is ignored, the write fails with EFBIG
    // instead, and the writer can report it.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim;
    // The hard limit is lowered as well, and an ordinary process cannot raise it again, so this
    // must run in a child.
    lim.rlim_cur = lim.rlim_max = 4096;
    setrlimit(RLIMIT_FSIZE, &lim);
    bool opened = ouf_open(dir + "a.prf", VMAP_text, 10, "no-copyright-string");
    ouf_stream() << std::string(20000, 'x') << "\n";
    int err = ouf_close();
    std::vector<std::string> names;
    std::vector<int> kinds;
    // One entry in the folder means that the half-written output is gone too.
    bool kept = core_read_file(dir + "a.prf") == "old\n" && FILE_list_folder(dir, 0, names, kinds) == 1;
    _exit(opened && err == EFBIG && kept ? 0 : 10);
}

TEST(Vmap, FailedWriteKeepsTheOldFile)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_write(tmp.path + "a.prf", "old\n"));
    // EXPECT_EXIT runs the call in a child process, so neither the limit nor the ignored signal
    // reaches the other tests.
    EXPECT_EXIT(rewrite_under_size_limit(tmp.path), ::testing::ExitedWithCode(0), "");
}

TEST(Vmap, ReadOnlyFileIsNotReplaced)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_write(tmp.path + "a.prf", "old\n"));
    ASSERT_EQ(chmod((tmp.path + "a.prf").c_str(), 0444), 0);
    core_log_capture log;
    EXPECT_FALSE(ouf_open(tmp.path + "a.prf", VMAP_text, 10, "no-copyright-string"));
    EXPECT_NE(ouf_close(), 0);
    EXPECT_EQ(core_read_file(tmp.path + "a.prf"), "old\n");
}

TEST(Vmap, ReadOnlyFolderKeepsTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    core_temp_dir tmp;
    ASSERT_EQ(FILE_create_folder(tmp.path + "ro/"), 0);
    ASSERT_TRUE(files_write(tmp.path + "ro/a.prf", "old\n"));
    // The file itself stays writable, but nothing can be created beside it. The writer must give
    // up and not overwrite the old file in place.
    ASSERT_EQ(chmod((tmp.path + "ro").c_str(), 0555), 0);
    EXPECT_FALSE(ouf_open(tmp.path + "ro/a.prf", VMAP_text, 10, "no-copyright-string"));
    EXPECT_NE(ouf_close(), 0);
    EXPECT_EQ(core_read_file(tmp.path + "ro/a.prf"), "old\n");
    // Write permission is needed again so that the temporary folder can be emptied.
    chmod((tmp.path + "ro").c_str(), 0755);
}

}  // namespace
