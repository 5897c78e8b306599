// The chunked-coding decoder, fed whole and in random splits: what it hands
// out as body data, where it stops, and why it fails.
#include "files/http_chunks.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// What a run left behind: the data handed out, the bytes of the wire taken as framing or data, and
// the decoder in its final state, so that a test can ask it for the verdict.
struct Decoded {
    std::string body;
    size_t consumed = 0;
    HTTP_chunk_decoder d;
};

// Feeds `wire` in pieces of 1 to 9 bytes from `rng` (null: all at once),
// each piece until the decoder has consumed it or stopped.
Decoded decode(const std::string& wire, std::mt19937* rng)
{
    Decoded out;
    size_t at = 0;
    while (at < wire.size()) {
        const size_t n = std::min(rng ? 1 + (*rng)() % 9 : wire.size(), wire.size() - at);
        size_t used = 0;
        // One call hands out at most one stretch of data, so a piece holding several chunks takes
        // several calls.
        while (used < n) {
            const char* body = nullptr;
            size_t body_size = 0;
            const size_t step = HTTP_chunks_take(out.d, wire.data() + at + used, n - used, &body, &body_size);
            out.body.append(body, body_size);
            if (body_size > 0) {
                // The data is a slice of the input and not a copy, and the call stops at its end;
                // the CR LF behind a chunk is left to a later call.
                EXPECT_EQ(body + body_size, wire.data() + at + used + step) << "the data ends what was consumed";
            }
            used += step;
            // No progress means the decoder is done or has failed; without this exit the loop
            // would not end.
            if (step == 0)
                break;
        }
        out.consumed += used;
        at += n;
        // Part of this piece was left, so no later piece is offered and the count stays where the
        // decoding stopped.
        if (used < n)
            break;
    }
    return out;
}

}  // namespace

TEST(HttpChunks, DecodesWhateverSplitAndStopsAtTheEnd)
{
    // Sizes are hexadecimal, so A and 00b stand for 10 and 11 bytes, and the end is 3 + 12 + 5 +
    // 13 + 5 = 38. In the row with framing-like data the count of 7 rules, so a zero chunk inside
    // the data does not end the body.
    const struct {
        const char* name;
        std::string wire;
        std::string body;
        size_t end;   // bytes of `wire` that are the body's; the rest is not consumed
    } cases[] = {
        {"one chunk", "5\r\nhello\r\n0\r\n\r\n", "hello", 15},
        {"several", "3\r\nabc\r\n1\r\nd\r\n0\r\n\r\n", "abcd", 19},
        {"empty body", "0\r\n\r\n", "", 5},
        {"hex in either case, leading zeros", "A\r\n0123456789\r\n00b\r\nabcdefghijk\r\n0\r\n\r\n",
         "0123456789abcdefghijk", 38},
        {"extensions ignored", "3;name=value\r\nabc\r\n2 ; bare\r\nde\r\n0;last\r\n\r\n", "abcde", 43},
        {"extension holding CR-free odd bytes", "1;q=\"a;b\\\"\"\r\nx\r\n0\r\n\r\n", "x", 21},
        {"trailer read and dropped", "2\r\nok\r\n0\r\nX-Sum: 1\r\nX-Other: two\r\n\r\n", "ok", 36},
        {"data holding CR LF and framing-like bytes", "7\r\n" "\r\n0\r\n\r\n" "\r\n0\r\n\r\n", "\r\n0\r\n\r\n", 17},
        {"bytes after the end are left", "1\r\nz\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n", "z", 11},
    };
    std::mt19937 rng(5);
    for (const auto& tc : cases) {
        for (int split = 0; split < 8; ++split) {
            SCOPED_TRACE(std::string(tc.name) + (split ? " (split)" : " (whole)"));
            const Decoded got = decode(tc.wire, split ? &rng : nullptr);
            EXPECT_EQ(got.body, tc.body);
            EXPECT_TRUE(HTTP_chunks_done(got.d));
            EXPECT_EQ(got.d.code, HTTP_CHUNK_OK);
            EXPECT_EQ(got.consumed, tc.end);
        }
    }
}

TEST(HttpChunks, UnfinishedBodyIsNeitherDoneNorFailed)
{
    std::mt19937 rng(9);
    // Each wire stops at a different point of the coding, from before the size to just before the
    // last LF. All its bytes are taken, so the decoder itself has to remember its place between
    // calls.
    for (const std::string wire : {"", "5", "5\r", "5\r\nhel", "5\r\nhello", "5\r\nhello\r\n",
                                   "5\r\nhello\r\n0\r\n", "5\r\nhello\r\n0\r\nX-A: b\r\n",
                                   "5\r\nhello\r\n0\r\n\r"}) {
        SCOPED_TRACE(wire);
        const Decoded got = decode(wire, &rng);
        EXPECT_EQ(got.d.state == HTTP_CHUNK_DONE || got.d.state == HTTP_CHUNK_FAILED, false);
        EXPECT_EQ(got.consumed, wire.size());
    }
}

TEST(HttpChunks, BrokenCodingFailsWhereItBreaks)
{
    // The code names the rule broken first. A chunk of 4 holding "abc" takes the CR as its fourth
    // byte, then meets LF where CR is due: a bad line, with those 4 bytes already handed out. A
    // wrong character in the size line, a bare LF included, is a bad size.
    const struct {
        const char* name;
        std::string wire;
        HTTP_chunk_code code;
        std::string body;   // the data handed out before the break
    } cases[] = {
        {"size line not hex", "zz\r\nabc\r\n0\r\n\r\n", HTTP_CHUNK_BAD_SIZE, ""},
        {"empty size line", "\r\nabc\r\n", HTTP_CHUNK_BAD_SIZE, ""},
        {"blank before the size", " 3\r\nabc\r\n", HTTP_CHUNK_BAD_SIZE, ""},
        {"junk after the digits", "3x\r\nabc\r\n", HTTP_CHUNK_BAD_SIZE, ""},
        {"negative size", "-3\r\nabc\r\n", HTTP_CHUNK_BAD_SIZE, ""},
        {"size line without CR", "3\nabc\r\n", HTTP_CHUNK_BAD_SIZE, ""},
        {"CR without LF", "3\rabc\r\n", HTTP_CHUNK_BAD_LINE, ""},
        {"chunk longer than said", "2\r\nabc\r\n0\r\n\r\n", HTTP_CHUNK_BAD_LINE, "ab"},
        {"chunk shorter than said", "4\r\nabc\r\n0\r\n\r\n", HTTP_CHUNK_BAD_LINE, "abc\r"},
        {"second chunk's size broken", "1\r\na\r\nq\r\n", HTTP_CHUNK_BAD_SIZE, "a"},
        {"size past what can be counted", "1000000000000000000\r\n", HTTP_CHUNK_HUGE_SIZE, ""},
        {"extension without end", "1;" + std::string(5000, 'e'), HTTP_CHUNK_LONG_LINE, ""},
        {"trailer without end", "0\r\n" + std::string(70000, 't'), HTTP_CHUNK_LONG_LINE, ""},
        {"trailer field without LF", "0\r\nX-A: b\rX", HTTP_CHUNK_BAD_LINE, ""},
        {"last line without LF", "0\r\n\rX", HTTP_CHUNK_BAD_LINE, ""},
    };
    std::mt19937 rng(3);
    for (const auto& tc : cases) {
        for (int split = 0; split < 4; ++split) {
            SCOPED_TRACE(std::string(tc.name) + (split ? " (split)" : " (whole)"));
            const Decoded got = decode(tc.wire, split ? &rng : nullptr);
            EXPECT_EQ(got.d.state, HTTP_CHUNK_FAILED);
            EXPECT_EQ(got.d.code, tc.code) << HTTP_chunk_text(got.d.code);
            // Data passed on before the break is not taken back, so a caller can hold part of a
            // body when the failure comes.
            EXPECT_EQ(got.body, tc.body);
        }
    }
    EXPECT_STRNE(HTTP_chunk_text(HTTP_CHUNK_BAD_LINE), HTTP_chunk_text(HTTP_CHUNK_BAD_SIZE));
}
