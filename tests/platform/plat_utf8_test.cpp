// The UTF-8 decoder's one rule over good and broken input, its backward
// steps against the forward scan, and the two encodings.
#include "platform/plat_utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The replacement character, expected once for each byte that belongs to no well-formed sequence.
constexpr uint32_t R = 0xFFFD;

struct decode_case {
    const char* what;
    std::string bytes;
    std::vector<uint32_t> chars;
    // Kept apart from `chars`, since R in the result proves no error: the well-formed bytes EF BF
    // BD decode to it too.
    bool valid;
};

// The rule the rows spell out: a byte that starts no complete, well-formed sequence gives one R,
// and decoding resumes at the very next byte. So E2 ( A1 gives R, '(', R: the bracket is not
// swallowed by the broken lead. The text with a NUL needs its explicit length, or it would end
// there; literals are split, as in "\x80" "B", because a hex escape would take the B as a further
// digit.
const decode_case decode_cases[] = {
    {"empty", "", {}, true},
    {"ASCII with a NUL and DEL", std::string("A\0\x7F", 3), {'A', 0, 0x7F}, true},
    {"two bytes", "\xC3\xA9", {0xE9}, true},
    {"three bytes", "\xE2\x82\xAC", {0x20AC}, true},
    {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}, true},
    {"the last code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}, true},
    {"just below and above the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}, true},
    {"an encoded U+FFFD is one character", "\xEF\xBF\xBD", {R}, true},
    {"a stray continuation byte", "A\x80" "B", {'A', R, 'B'}, false},
    {"a run of them at the start", "\x80\xBF" "A", {R, R, 'A'}, false},
    {"C0 and C1 overlong forms", "\xC0\xAF\xC1\xBF", {R, R, R, R}, false},
    {"an overlong three-byte form", "\xE0\x80\xAF", {R, R, R}, false},
    {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", {R, R, R, R}, false},
    {"an encoded high surrogate", "\xED\xA0\x80", {R, R, R}, false},
    {"an encoded low surrogate", "\xED\xBF\xBF", {R, R, R}, false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, false},
    {"lead bytes F5 to FF", "\xF5\x80\xF8\xFE\xFF", {R, R, R, R, R}, false},
    {"a lead byte before a plain byte", "\xC3" "A", {R, 'A'}, false},
    {"a lead byte before another lead byte", "\xC3\xC3\xA9", {R, 0xE9}, false},
    {"a broken middle byte", "\xE2(\xA1", {R, '(', R}, false},
    {"a sequence cut short by the end", "A\xF0\x9F\x98", {'A', R, R, R}, false},
    {"a two-byte lead at the very end", "\xE2\x82\xAC\xC3", {0x20AC, R}, false},
};

// The pointers point into `s`, which must outlive them. For E2 82 AC C3 they are at offsets 0 and
// 3.
std::vector<const char*> starts_of(const std::string& s)
{
    std::vector<const char*> starts;
    const char* end = s.data() + s.size();
    for (const char* p = s.data(); p < end; PLAT_utf8_next(p, end))
        starts.push_back(p);
    return starts;
}

TEST(PlatUtf8, DecodesGoodAndBrokenInputByOneRule)
{
    for (const auto& c : decode_cases) {
        const char* p = c.bytes.data();
        const char* end = p + c.bytes.size();
        std::vector<uint32_t> got;
        while (p < end)
            got.push_back(PLAT_utf8_next(p, end));
        // A sequence cut short must not carry the decoder past the end.
        EXPECT_EQ(p, end) << c.what;
        EXPECT_EQ(got, c.chars) << c.what;
        EXPECT_EQ(PLAT_utf8_valid(c.bytes.data(), end), c.valid) << c.what;
    }
}

// The backward steps find exactly the starts of the forward scan, and never
// read before the text's start.
TEST(PlatUtf8, BackwardStepsAgreeWithTheForwardScan)
{
    for (const auto& c : decode_cases) {
        const char* begin = c.bytes.data();
        const char* end = begin + c.bytes.size();
        const std::vector<const char*> starts = starts_of(c.bytes);
        std::vector<const char*> back;
        // The walk runs from the last character to the first, so each start goes in at the front
        // to match the forward order.
        for (const char* p = end; p > begin; p = PLAT_utf8_prev(begin, p, end))
            back.insert(back.begin(), PLAT_utf8_prev(begin, p, end));
        EXPECT_EQ(back, starts) << c.what;
        // `k` is the index of the character that holds byte `p`. It moves on only when `p` reaches
        // the next start: over E2 82 AC C3 it is 0 for the first three bytes and 1 for the last.
        size_t k = 0;
        for (const char* p = begin; p < end; ++p) {
            if (k + 1 < starts.size() && p == starts[k + 1])
                ++k;
            EXPECT_EQ(PLAT_utf8_char_start(begin, p, end), starts[k]) << c.what << " byte " << (p - begin);
        }
    }
    // A range that begins inside a character reads its bytes as broken ones.
    const std::string euro = "\xE2\x82\xAC";
    // The range is 82 AC, two stray continuation bytes, so each is a start of its own although the
    // lead byte lies just before `b`.
    const char* b = euro.data() + 1;
    EXPECT_EQ(PLAT_utf8_char_start(b, b + 1, b + 2), b + 1);
    EXPECT_EQ(PLAT_utf8_prev(b, b + 2, b + 2), b + 1);
    // From inside a character the step back lands on its start.
    const char* e = euro.data();
    EXPECT_EQ(PLAT_utf8_prev(e, e + 2, e + 3), e);
}

TEST(PlatUtf8, EncodesEveryLengthAndDecodesBack)
{
    // Code points on both sides of each change of length. As UTF-16, 0x1F600 less 0x10000 is
    // 0xF600: its upper ten bits 0x3D give D83D, its lower ten 0x200 give DE00.
    const struct {
        uint32_t cp;
        int bytes;
        std::vector<uint16_t> units;
    } cases[] = {
        {0x00, 1, {0x0000}},   {0x7F, 1, {0x007F}},     {0x80, 2, {0x0080}},
        {0x7FF, 2, {0x07FF}},  {0x800, 3, {0x0800}},    {0xFFFF, 3, {0xFFFF}},
        {0x10000, 4, {0xD800, 0xDC00}},  {0x1F600, 4, {0xD83D, 0xDE00}},
        {0x10FFFF, 4, {0xDBFF, 0xDFFF}},
    };
    for (const auto& c : cases) {
        char buf[4];
        const int n = PLAT_utf8_encode(c.cp, buf);
        // Stops the test on a wrong length, since `n` bounds the reads below.
        ASSERT_EQ(n, c.bytes) << std::hex << c.cp;
        const char* p = buf;
        EXPECT_EQ(PLAT_utf8_next(p, buf + n), c.cp) << std::hex << c.cp;
        EXPECT_EQ(p, buf + n);
        uint16_t units[2] = {0, 0};
        const int count = PLAT_utf16_units(c.cp, units);
        // Built from `count` units, so a wrong count fails as well as a wrong value.
        EXPECT_EQ(std::vector<uint16_t>(units, units + count), c.units) << std::hex << c.cp;
    }
    char buf[4];
    ASSERT_EQ(PLAT_utf8_encode(0x20AC, buf), 3);
    EXPECT_EQ(std::string(buf, 3), "\xE2\x82\xAC");
    // A surrogate is written as it stands, and reads back as broken bytes.
    ASSERT_EQ(PLAT_utf8_encode(0xD800, buf), 3);
    EXPECT_EQ(std::string(buf, 3), "\xED\xA0\x80");
    EXPECT_FALSE(PLAT_utf8_valid(buf, buf + 3));
}

}  // namespace
