// Text routines and the UTF conversions.
#include "files/hl_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s.push_back(static_cast<char>(c));
    return s;
}

TEST(HlString, DigitValueAndSignedDigits)
{
    const struct {
        char c;
        int value;
    } digits[] = {{'7', 7}, {'0', 0}, {'9', 9}, {'+', 1}, {'-', -1}, {'a', 0}, {' ', 0}, {'\xC3', 0}};
    for (const auto& d : digits)
        EXPECT_EQ(STR_digit_value(&d.c), d.value) << d.c;

    const struct {
        const char* text;
        bool ok;
    } cases[] = {{"", false}, {"-", true}, {"12a", false}, {"+40", true},
                 {"1-2", true}, {"1 2", false}, {"--+", true}, {"-120", true}};
    for (const auto& c : cases)
        EXPECT_EQ(STR_is_signed_digits(c.text), c.ok) << '"' << c.text << '"';
}

TEST(HlString, NocaseOrder)
{
    const auto less = [](const std::string& a, const std::string& b) {
        return STR_nocase_less(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
    };
    const struct {
        const char* a;
        const char* b;
        bool a_less_b;
        bool b_less_a;
    } cases[] = {
        {"abc", "ABD", true, false},
        {"ABC", "abc", false, false},
        {"ab", "abc", true, false},
        {"Zebra", "apple", false, true},
        {"_", "A", true, false},
        {"", "", false, false},
        {"", "a", true, false},
        {"z", "\xC3\xA9", true, false}, // non-ASCII bytes sort after ASCII
        {"\xC3\x89", "\xC3\xA9", true, false}, // non-ASCII letters are not folded
    };
    for (const auto& c : cases) {
        EXPECT_EQ(less(c.a, c.b), c.a_less_b) << c.a << " < " << c.b;
        EXPECT_EQ(less(c.b, c.a), c.b_less_a) << c.b << " < " << c.a;
    }
}

TEST(HlString, ReplaceAll)
{
    const struct {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"a\\nb\\nc", "\\n", "\n", "a\nb\nc"},
        {"no escapes here", "\\n", "\n", "no escapes here"},
        {"line\nbreak\n", "\n", "\\n", "line\\nbreak\\n"},
        {"\\\\n", "\\n", "\n", "\\\n"},
        // The inserted text is searched again: "abb" -> "ab" -> "a".
        {"abb", "ab", "a", "a"},
        // A replacement holding the pattern ends instead of growing forever.
        {"xax", "a", "aa", "xaax"},
        {"abc", "", "zz", "abc"},
        {"", "a", "b", ""},
    };
    for (const auto& c : cases) {
        std::string t = c.text;
        STR_replace_all(t, c.pattern, c.replacement);
        EXPECT_EQ(t, c.result) << c.text;
    }
}

TEST(HlString, FormatFloatHandlesLongResults)
{
    std::string out;
    EXPECT_EQ(STR_format_float(out, "%1.0f", 2.6f), "3");
    EXPECT_EQ(STR_format_float(out, "%f", 0.5f), "0.500000");
    EXPECT_EQ(STR_format_float(out, "ref=%6.0f", 42.0f), "ref=    42");
    EXPECT_EQ(STR_format_float(out, "err=%f", -1.25f), "err=-1.250000");
    // Longer than a 500-byte buffer: kept whole.
    STR_format_float(out, "%600.1f", 1.0f);
    EXPECT_EQ(out.size(), 600u);
    EXPECT_EQ(out.substr(597), "1.0");
}

class NumberedFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/hl_string_test_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        dir += "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void touch(const std::string& name) { std::ofstream(dir + name) << "x"; }
    std::string dir;
};

TEST_F(NumberedFile, SkipsExistingNames)
{
    touch("Demo_1.mov");
    touch("Demo_2.mov");
    std::string out;
    STR_next_numbered_file(dir + "Demo", ".mov", out);
    EXPECT_EQ(out, dir + "Demo_3.mov");
    STR_next_numbered_file(dir + "Demo.mov", ".mov", out);
    EXPECT_EQ(out, dir + "Demo_3.mov");
}

TEST_F(NumberedFile, ShortBaseAndFolderNames)
{
    std::string out;
    // Four bytes are never shortened, even with a dot at the front.
    STR_next_numbered_file(".mov", ".mov", out);
    EXPECT_EQ(out, ".mov_1.mov");
    // A folder of the candidate's name is not a file: the name is free.
    std::filesystem::create_directory(dir + "Film_1.mov");
    STR_next_numbered_file(dir + "Film", ".mov", out);
    EXPECT_EQ(out, dir + "Film_1.mov");
}

TEST_F(NumberedFile, BaseTooLongIsFatal)
{
    // The fatal alert writes its stack crawl into the current folder.
    std::string out;
    EXPECT_DEATH(
        {
            if (chdir(dir.c_str()) == 0)
                STR_next_numbered_file(std::string(500, 'a'), ".mov", out);
        },
        "String too long!");
    STR_next_numbered_file(std::string(499, 'a'), "", out); // just below the limit
    EXPECT_EQ(out.size(), 501u);
}

TEST(HlString, Utf8To16)
{
    const struct {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"", u""},
        {"Az", u"Az"},
        {bytes({0xC3, 0xA9}), {0x00E9}},
        {bytes({0xE2, 0x82, 0xAC}), {0x20AC}},
        {bytes({0xF0, 0x9F, 0x98, 0x80}), {0xD83D, 0xDE00}},
        // Each byte that begins no well-formed sequence is one U+FFFD.
        {bytes({0x41, 0x80, 0x42}), {0x0041, 0xFFFD, 0x0042}},
        {bytes({0x80, 0x80, 0x41}), {0xFFFD, 0xFFFD, 0x0041}},
        {bytes({0xFF, 0x41}), {0xFFFD, 0x0041}},
        {bytes({0xC3, 0x41}), {0xFFFD, 0x0041}},
        {bytes({0xC0, 0xAF}), {0xFFFD, 0xFFFD}},                          // overlong "/"
        {bytes({0xED, 0xA0, 0x80}), {0xFFFD, 0xFFFD, 0xFFFD}},            // no lone surrogate
        {bytes({0xF4, 0x90, 0x80, 0x80}), {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}}, // above U+10FFFF
        // Sequences cut off by the end never read past it.
        {bytes({0x41, 0xC3}), {0x0041, 0xFFFD}},
        {bytes({0xE2, 0x82}), {0xFFFD, 0xFFFD}},
        {bytes({0xF0, 0x9F, 0x98}), {0xFFFD, 0xFFFD, 0xFFFD}},
    };
    for (const auto& c : cases) {
        std::u16string out = u"garbage";
        UTF_8_to_16(c.in, out);
        EXPECT_EQ(out, c.out) << ::testing::PrintToString(c.in);
    }
}

TEST(HlString, Utf16To8)
{
    const struct {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"", ""},
        {{0xD83D, 0xDE00}, bytes({0xF0, 0x9F, 0x98, 0x80})},
        {{0x00E9}, bytes({0xC3, 0xA9})},
        {{0xDC00}, bytes({0xED, 0xB0, 0x80})},
        {{0x20AC}, bytes({0xE2, 0x82, 0xAC})},
        {{0x007F, 0x0080, 0x07FF, 0x0800}, bytes({0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80})},
        // A high surrogate at the very end is encoded on its own.
        {{0x0041, 0xD83D}, bytes({0x41, 0xED, 0xA0, 0xBD})},
        // So is one followed by no low surrogate, and what follows is kept.
        {{0xD83D, 0x0041}, bytes({0xED, 0xA0, 0xBD, 0x41})},
        {{0xD83D, 0x00E9}, bytes({0xED, 0xA0, 0xBD, 0xC3, 0xA9})},
        {{0xD83D, 0xD83D, 0xDE00}, bytes({0xED, 0xA0, 0xBD, 0xF0, 0x9F, 0x98, 0x80})},
        {{0xDBFF, 0xDFFF}, bytes({0xF4, 0x8F, 0xBF, 0xBF})},
    };
    for (const auto& c : cases) {
        std::string out = "garbage";
        UTF_16_to_8(c.in, out);
        EXPECT_EQ(out, c.out);
    }
}

TEST(HlString, UtfRoundTripOfValidText)
{
    const std::string text = "Fl\xC3\xBCge \xD0\x9F\xD1\x80\xD0\xB8 \xE2\x82\xAC \xF0\x9F\x98\x80 ok";
    std::u16string wide;
    std::string back;
    UTF_8_to_16(text, wide);
    UTF_16_to_8(wide, back);
    EXPECT_EQ(back, text);
}

} // namespace
