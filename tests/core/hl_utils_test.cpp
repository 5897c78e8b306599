// Framework routines: path components, random range, number texts, clock.
#include "core/hl_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/plat_system.h"
#include "tests/support/core_runtime.h"

namespace {

TEST(HlUtils, PathFileName)
{
    // Both '/' and '\' separate, and the last one counts. From three bytes up a separator at the
    // very end is passed over, so "a/b/" gives "b/"; in the shorter "a/" it counts and leaves an
    // empty name.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\dir/file.exe", "file.exe"},
        {"a/b/", "b/"},
        {"a/", ""},
        {"/", ""},
        {"", ""},
        {"name", "name"},
        {"a\\b", "b"},
        {"/usr/bin/prog", "prog"},
        {"ab/", "ab/"}, // three bytes: the trailing separator is passed over
        {"x", "x"},
    };
    for (const auto& c : cases) {
        // The junk proves that the result is replaced, also when the name is empty.
        std::string out = "junk";
        HL_path_file_name(out, c.path);
        EXPECT_EQ(out, c.name) << '"' << c.path << '"';
    }
}

TEST(HlUtils, PathFolderKeepsTheSeparator)
{
    // A separator at the very end is passed over here too, so the folder of "/i/A/B/" is its
    // parent "/i/A/". A longer name without a separator has an empty folder, while "a/b", at three
    // bytes, comes back whole.
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/i/A/B/f.txt", "/i/A/B/"}, {"/i/A/B/", "/i/A/"}, {"ab/c", "ab/"}, {"C:\\x\\y", "C:\\x\\"},
        {"a/b", "a/b"}, {"X:\\", "X:\\"}, {"", ""},   // 3 bytes or fewer: their own folder
        {"name", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HL_path_folder(c.path), c.folder) << c.path;
}

TEST(HlUtils, TextToInt)
{
    // Blanks, then at most one sign, then digits up to the first other character: "+-3" gives 0
    // because the second sign is no digit. Values out of range stop at the nearest limit. Leading
    // zeros do not count towards overflow, so 21 digits ending in 9 still give 9.
    const std::pair<const char*, int32_t> cases[] = {
        {"7", 7},           {"+7", 7},          {"-7", -7},        {" \t\n\v\f\r42", 42}, {"12ab", 12},
        {"", 0},            {"ab", 0},          {"-", 0},          {"+-3", 0},               {"4 2", 4},
        {"2147483647", INT32_MAX},              {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},             {"-2147483649", INT32_MIN},
        {"000000000000000000009", 9},           {"99999999999999999999999", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(HL_text_to_int(text), value) << text;

    // The same rules at 64 bits: 3000000000, too large for the 32-bit form, comes through
    // unchanged.
    const std::pair<const char*, int64_t> wide[] = {
        {" +3000000000x", 3000000000},          {"-3000000000", -3000000000},
        {"9223372036854775807", INT64_MAX},     {"9223372036854775808", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},    {"-9223372036854775809", INT64_MIN},
        {"99999999999999999999999", INT64_MAX}, {"-x", 0},
    };
    for (const auto& [text, value] : wide)
        EXPECT_EQ(HL_text_to_int64(text), value) << text;
}

TEST(HlUtils, AppPath)
{
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string full;
    std::string folder;
    // A value other than 0, so that the check after the call shows the call itself set it.
    HL_case_sensitive = 7;
    HL_app_path(full, 1);
    EXPECT_EQ(HL_case_sensitive, 0);
    HL_app_path(folder, 0);
    EXPECT_EQ(full, exe);
    // The folder keeps its closing separator, hence the + 1.
    EXPECT_EQ(folder, exe.substr(0, exe.rfind('/') + 1));
}

TEST(HlUtils, AppPathForms)
{
    // The whole path and the folder differ only from four bytes up: "/ab" is returned whole for
    // both, while "/abc" has the folder "/".
    const struct {
        const char* exe;
        const char* full;
        const char* folder;
    } cases[] = {
        {"/opt/da:ta\\x/setup", "/opt/da:ta\\x/setup", "/opt/da:ta\\x/"},   // every byte kept
        {"C:\\Demo\\setup.exe", "C:\\Demo\\setup.exe", "C:\\Demo\\"},
        {"C:\\setup.exe", "C:\\setup.exe", "C:\\"},
        {"/opt/volnair/volnair-installer", "/opt/volnair/volnair-installer", "/opt/volnair/"},
        {"/a", "/a", "/a"},   // three bytes or fewer stay whole
        {"/ab", "/ab", "/ab"},
        {"/abc", "/abc", "/"},
    };
    for (const auto& c : cases) {
        PLAT_fake_executable_path(c.exe);
        std::string full;
        std::string folder;
        HL_app_path(full, 1);
        HL_app_path(folder, 0);
        EXPECT_EQ(full, c.full) << c.exe;
        EXPECT_EQ(folder, c.folder) << c.exe;
    }
    // The faked path outlives the loop; without this call the last row's "/abc" would be left for
    // tests that run later.
    PLAT_fake_executable_path(nullptr);
}

TEST(HlUtils, IntToText)
{
    // Only the last eight digits are kept, with the sign: 100000000 gives "00000000" and
    // -123456789 gives "-23456789". Shorter numbers are not padded, so 45 stays "45".
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"}, {7, "7"}, {-1, "-1"}, {1000, "1000"}, {45, "45"},
        {99999999, "99999999"}, {100000000, "00000000"}, {-123456789, "-23456789"},
        {INT_MAX, "47483647"}, {INT_MIN, "-47483648"}, {10, "10"}, {-100, "-100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HL_int_to_text(c.value), c.text) << c.value;
}

// Control characters C0, DEL and C1 (U+0080-U+009F, two bytes in UTF-8)
// and every byte that begins no well-formed UTF-8 character come out as
// "\xNN", a backslash as "\\", so a server's literal "\x1b" reads apart
// from an escaped ESC; every other character, in any script, stays as it is.
TEST(HlUtils, EscapeControlsWritesControlBytesAsHex)
{
    // `text` is a std::string so that it can hold a zero byte. Literals such as "\x9b" "2J" are
    // split because a hex escape takes every hex digit after it and would swallow the 2. The last
    // rows hold a character cut short, an overlong form and a surrogate, none of them well-formed
    // UTF-8, so every byte of theirs is escaped.
    const struct {
        std::string text;
        const char* shown;
    } cases[] = {
        {"plain text: 100% \"q\"", "plain text: 100% \"q\""},
        {"\x1b[31mred\x1b]0;title\x07", "\\x1b[31mred\\x1b]0;title\\x07"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"del\x7f, cr\r, lf\n, tab\t", "del\\x7f, cr\\x0d, lf\\x0a, tab\\x09"},
        {"\x1f \x20", "\\x1f  "},
        {"a \\ b \\x1b", "a \\\\ b \\\\x1b"},
        {"caf\xc3\xa9 \xd0\x9c\xd0\xb8\xd1\x80 \xe2\x82\xac \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xd0\x9c\xd0\xb8\xd1\x80 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"csi\xc2\x9b" "2J nel\xc2\x85 st\xc2\x9c pad\xc2\x80", "csi\\xc2\\x9b" "2J nel\\xc2\\x85 st\\xc2\\x9c pad\\xc2\\x80"},
        {"nbsp\xc2\xa0 \xc2\xbf", "nbsp\xc2\xa0 \xc2\xbf"},   // U+00A0 on is text
        {"raw \x9b \xff \xc3", "raw \\x9b \\xff \\xc3"},
        {"cut \xe2\x82 over\xc0\xaf sur\xed\xa0\x80", "cut \\xe2\\x82 over\\xc0\\xaf sur\\xed\\xa0\\x80"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HL_escape_controls(c.text), c.shown) << c.shown;
}

TEST(HlUtils, RandRange)
{
    std::srand(1);
    EXPECT_EQ(HL_rand_range(0), 0);
    // If the call above had drawn a number, this would be the second after the seed and differ
    // from the first one drawn below.
    const int after_zero = std::rand();
    std::srand(1);
    EXPECT_EQ(std::rand(), after_zero) << "high 0 must not draw";
    bool seen[4] = {};
    // The upper end is part of the range, so 3 has to turn up as well as 0; 400 draws are ample
    // for four values.
    for (int i = 0; i < 400; ++i) {
        const int v = HL_rand_range(3);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 3);
        seen[v] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
    // The range here has INT_MAX + 1 values, a count that does not fit an int; arithmetic that
    // wrapped could show up as a negative result.
    for (int i = 0; i < 100; ++i)
        ASSERT_GE(HL_rand_range(INT_MAX), 0);
}

TEST(HlUtilsDeath, RandRangeNegative)
{
    // The fatal alert writes its stack crawl into the current folder.
    char templ[] = "/tmp/hl_utils_test_XXXXXX";
    // mkdtemp writes the folder's real name over the X's, so the template must be a writable
    // array.
    ASSERT_NE(mkdtemp(templ), nullptr);
    // The block runs in a child process, so the change of folder does not affect the tests that
    // follow. If chdir fails, nothing dies and the test fails.
    EXPECT_DEATH(
        {
            if (chdir(templ) == 0)
                HL_rand_range(-2);
        },
        "int rand range negative!");
    std::filesystem::remove_all(templ);
}

TEST(HlUtils, SprintfFloats)
{
    EXPECT_EQ(HL_sprintf_floats("lo=%1.0f hi=%1.0f", 0.0f, -2.0f), "lo=0 hi=-2");
    // A field 700 wide plus the eight characters of "2.000000": the result has to grow to fit and
    // not be cut short.
    EXPECT_EQ(HL_sprintf_floats("%700.1f%f", 1.0f, 2.0f).size(), 700u + 8u);
}

TEST(HlUtils, MicrosecondsStartAtZeroAndAdvance)
{
    const uint64_t first = HL_microseconds();
    EXPECT_LT(first, 1000000u); // the zero is the first reading
    uint64_t later = first;
    // Two readings can fall within the same microsecond, so it reads until the value changes, with
    // a bound so that a stopped clock fails the test and does not hang it.
    for (int i = 0; i < 1000000 && later == first; ++i)
        later = HL_microseconds();
    EXPECT_GT(later, first);
}

// Threads that read the clock first, all at once, each get a small reading:
// none is taken before the shared start and wrapped round. Every round is a
// child forked from a fresh process that has not read the clock, so its
// threads give the clock's first readings; the race is rare, hence the rounds.
TEST(HlUtils, MicrosecondsFirstReadByManyThreadsNeverWraps)
{
    // In this style the child starts the test program afresh and runs only this test, so earlier
    // tests cannot have read the clock in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            core_temp_dir dir;
            int wrapped = 0;
            for (int round = 0; round < 100; ++round) {
                const core_child_end end = core_run_child(dir.path, [] {
                    const int count = 16;
                    // A starting gate: each thread counts itself in and spins until all 16 are
                    // there, so the first readings come as close together as possible.
                    std::atomic<int> waiting{count};
                    std::vector<uint64_t> seen(count);
                    std::vector<std::thread> threads;
                    for (int i = 0; i < count; ++i)
                        threads.emplace_back([&, i] {
                            waiting.fetch_sub(1);
                            while (waiting.load() > 0)
                                std::this_thread::yield();
                            // Each thread writes only its own element and the vector does not
                            // grow, so no lock is needed.
                            seen[static_cast<size_t>(i)] = HL_microseconds();
                        });
                    for (std::thread& t : threads)
                        t.join();
                    // A reading taken before the start would be a small negative difference, which
                    // as an unsigned number is near 2^64; a minute is far above any honest first
                    // reading and far below that.
                    for (uint64_t us : seen)
                        if (us > 60u * 1000000u)
                            std::_Exit(1);
                    std::_Exit(0);
                });
                // A child that crashes or ends in any other way counts as a failed round too.
                wrapped += end.exited && end.code == 0 ? 0 : 1;
            }
            std::fprintf(stderr, "%d of 100 rounds wrapped\n", wrapped);
            std::exit(wrapped == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
