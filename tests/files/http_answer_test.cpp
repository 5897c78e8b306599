// The answer reader: answers fed straight into a connection that has no
// socket, whole and in pieces.
#include "files/http_answer.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

#include "files/http.h"
#include "tests/support/mirror.h"

namespace {

// One answer and the state the connection must show after taking it. The outcome tells how far the
// reader got: a refused status line leaves status 0 and incomplete headers, a malformed field line
// keeps the status but leaves the headers incomplete, and a bad length or coding field is reported
// with complete headers.
struct ParseCase {
    const char* name;
    std::string response;
    int status;
    bool complete;
    // -1 while no length is known: without a Content-Length, or after a failure that left the
    // body's end undecided. A chunked answer gets the sum of its chunks once the last one is read,
    // so chunks of 3 and 2 bytes give 5.
    int64_t content_length;
    std::string file;        // what the destination holds ("-": not created)
    int os_error;            // EFBIG: more body than announced
};

// Feeds `text` in pieces whose sizes come from `rng` (0: all at once).
void feed(HTTP_connection& c, const std::string& text, std::mt19937* rng)
{
    // Offset of the first byte not yet handed over; an empty text makes no call at all. The loop
    // does not look at the connection's error, so a failed answer still receives its remaining
    // bytes and has to keep its result.
    size_t at = 0;
    while (at < text.size()) {
        // The added 1 gives pieces of 1 to 7 bytes; a draw of 0 would otherwise hand over nothing.
        // Pieces this small can end inside a status line, a CR LF pair or a chunk size.
        size_t n = rng ? 1 + (*rng)() % 7 : text.size();
        n = std::min(n, text.size() - at);
        HTTP_take_bytes(c, text.data() + at, n);
        at += n;
    }
}

}  // namespace

TEST(HttpAnswer, ParserReadsStatusHeadersAndBodyInAnySplit)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // Brings its own empty line and therefore has to be the last field of a block; what follows it
    // is already the first chunk.
    const std::string te = "Transfer-Encoding: chunked\r\n\r\n";
    // In "longer body than announced" the length is 3 and "hello" follows, so "hel" is written,
    // the body counts as whole and the 2 bytes left over give EFBIG. In "interim answer's fields
    // go with it" the 100 answer names a length of 3 and chunked coding; were either kept, the 10
    // plain bytes after the 200 would be cut or read as chunks.
    const ParseCase cases[] = {
        {"plain", ok + "Content-Length: 5\r\n\r\nhello", 200, true, 5, "hello", 0},
        {"zero length", ok + "Content-Length: 0\r\n\r\n", 200, true, 0, "", 0},
        {"no length", ok + "\r\nabc", 200, true, -1, "abc", 0},
        {"lower-case name", ok + "content-length: 3\r\n\r\nabc", 200, true, 3, "abc", 0},
        {"no blank after colon", ok + "content-length:3\r\n\r\nabc", 200, true, 3, "abc", 0},
        {"tabs and blanks around the value", ok + "Content-Length:\t 3 \t\r\n\r\nabc", 200, true, 3,
         "abc", 0},
        {"the same length twice", ok + "Content-Length: 3\r\ncontent-length: 3\r\n\r\nabc", 200, true, 3,
         "abc", 0},
        {"the same length as a list", ok + "Content-Length: 3 ,3\r\n\r\nabc", 200, true, 3, "abc", 0},
        {"leading zeros", ok + "Content-Length: 003\r\n\r\nabc", 200, true, 3, "abc", 0},
        {"status without reason", "HTTP/1.1 200\r\nContent-Length: 1\r\n\r\nx", 200, true, 1,
         "x", 0},
        {"status with empty reason", "HTTP/1.1 200 \r\nContent-Length: 1\r\n\r\nx", 200, true, 1,
         "x", 0},
        {"version 1.0", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", 200, true, 1, "x", 0},
        {"a field line that looks like a status line", ok + "HTTP/1.1 404 Not Found\r\nContent-Length: 1\r\n\r\nx",
         200, true, 1, "x", 0},
        // The first line of each block is "HTTP/1.", a digit, a blank and
        // three digits, then a blank and the reason or the line's end; any
        // other refuses the answer where it stands.
        {"status line too short", "HTTP/1.1 20\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"a letter in the status", "HTTP/1.1 2x0 OK\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"four digits of status", "HTTP/1.1 2000 OK\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"four digits, no reason", "HTTP/1.1 2000\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"a tab before the reason", "HTTP/1.1 200\tOK\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"two blanks before the status", "HTTP/1.1  200 OK\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-",
         EPROTO},
        {"version 2", "HTTP/2 200 OK\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"version 1.10", "HTTP/1.10 200 OK\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"version 2.0", "HTTP/2.0 200 OK\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"version 0.9", "HTTP/0.9 200 OK\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"a letter for the minor version", "HTTP/1.x 200 OK\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-",
         EPROTO},
        {"version in lower case", "http/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"a status below 100", "HTTP/1.1 099 Low\r\nContent-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"an empty line first", "\r\n" + ok + "Content-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"a field line first", "Content-Length: 1\r\n\r\nx", 0, false, -1, "-", EPROTO},
        {"a broken status after an interim answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 2x0 OK\r\n\r\n", 0,
         false, -1, "-", EPROTO},
        {"404 with body", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", 404, true, 2,
         "no", 0},
        {"longer body than announced", ok + "Content-Length: 3\r\n\r\nhello", 200, true, 3,
         "hel", EFBIG},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nab",
         200, true, 2, "ab", 0},
        {"interim answer's fields go with it",
         "HTTP/1.1 100 Continue\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n" + ok +
             "Content-Length: 10\r\n\r\n0123456789",
         200, true, 10, "0123456789", 0},
        {"chunked", ok + te + "3;ext=1\r\nhel\r\n2\r\nlo\r\n0\r\nX-Trailer: 1\r\n\r\n", 200, true, 5,
         "hello", 0},
        {"chunked, empty body", ok + te + "0\r\n\r\n", 200, true, 0, "", 0},
        {"chunked, in any case, over a Content-Length",
         ok + "Content-Length: 2\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 200, true, 5,
         "hello", 0},
        {"chunked 404", "HTTP/1.1 404 Not Found\r\n" + te + "2\r\nno\r\n0\r\n\r\n", 404, true, 2, "no", 0},
        {"chunked, bytes past the last chunk", ok + te + "1\r\nx\r\n0\r\n\r\nextra", 200, true, 1, "x",
         EFBIG},
        {"chunked, size line broken", ok + te + "2\r\nab\r\nzz\r\ncd\r\n", 200, true, -1, "ab", EPROTO},
        {"chunked, chunk longer than said", ok + te + "2\r\nabc\r\n0\r\n\r\n", 200, true, -1, "ab",
         EPROTO},
        {"a transfer coding not read", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
         200, true, -1, "-", EPROTO},
        {"empty length", ok + "Content-Length:\r\n\r\nabc", 200, true, -1, "-", EPROTO},
        {"length of blanks", ok + "Content-Length:  \r\n\r\nabc", 200, true, -1, "-", EPROTO},
        {"length with a plus", ok + "Content-Length: +3\r\n\r\nabc", 200, true, -1, "-", EPROTO},
        {"negative length", ok + "Content-Length: -3\r\n\r\nabc", 200, true, -1, "-", EPROTO},
        {"hexadecimal length", ok + "Content-Length: 0x3\r\n\r\nabc", 200, true, -1, "-", EPROTO},
        {"junk after the digits", ok + "Content-Length:  4xyz\r\n\r\nabcd", 200, true, -1, "-", EPROTO},
        {"two numbers", ok + "Content-Length: 3 4\r\n\r\nabc", 200, true, -1, "-", EPROTO},
        {"length past 2^63", ok + "Content-Length: 9223372036854775808\r\n\r\nabc", 200, true, -1, "-",
         EPROTO},
        {"two lengths that differ", ok + "CONTENT-LENGTH: 2\r\nContent-Length: 9\r\n\r\nab", 200, true, -1,
         "-", EPROTO},
        {"a list of lengths that differ", ok + "Content-Length: 3, 4\r\n\r\nabc", 200, true, -1, "-", EPROTO},
        {"an empty item in the list", ok + "Content-Length: 3,\r\n\r\nabc", 200, true, -1, "-", EPROTO},
        // A folded field line is unfolded to one blank before it is read; a
        // fold right after the status line, or a blank before a colon,
        // refuses the header block where it stands.
        {"a length folded onto the next line", ok + "Content-Length: 421\r\n 422\r\n\r\n" + std::string(421, 'f'),
         200, true, -1, "-", EPROTO},
        {"a field folded with a tab", ok + "X-Note: one\r\n\ttwo\r\nContent-Length: 1\r\n\r\nx", 200, true, 1,
         "x", 0},
        {"a length folded after its colon", ok + "Content-Length:\r\n \t5\r\n\r\nhello", 200, true, 5, "hello", 0},
        {"chunked folded after its colon", ok + "Transfer-Encoding:\r\n\tchunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", 200,
         true, 1, "x", 0},
        {"a fold right after the status line", ok + " X-Note: a\r\nContent-Length: 1\r\n\r\nx", 200, false, -1, "-",
         EPROTO},
        {"a blank before the colon", ok + "Content-Length : 5\r\n\r\nhello", 200, false, -1, "-", EPROTO},
        {"a tab before the colon", ok + "X-Note\t: a\r\nContent-Length: 1\r\n\r\nx", 200, false, -1, "-", EPROTO},
        // Repeated Transfer-Encoding fields are one list, in either order.
        {"chunked, then another coding", ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n1\r\nx\r\n0\r\n\r\n",
         200, true, -1, "-", EPROTO},
        {"another coding, then chunked", ok + "Transfer-Encoding: gzip\r\ntransfer-encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
         200, true, -1, "-", EPROTO},
        {"chunked twice", ok + "Transfer-Encoding: chunked, chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", 200, true, -1, "-",
         EPROTO},
        // Empty list elements are no codings.
        {"chunked and an empty element", ok + "Transfer-Encoding: chunked,\r\n\r\n1\r\nx\r\n0\r\n\r\n", 200, true,
         1, "x", 0},
        {"an empty element, then chunked", ok + "Transfer-Encoding: , ,chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", 200,
         true, 1, "x", 0},
        {"an empty field beside chunked",
         ok + "Transfer-Encoding:\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: \r\n\r\n1\r\nx\r\n0\r\n\r\n",
         200, true, 1, "x", 0},
        {"only empty elements", ok + "Transfer-Encoding: ,\r\nContent-Length: 1\r\n\r\nx", 200, true, -1, "-",
         EPROTO},
        // A content coding other than identity was never asked for: the
        // body is not the file, and nothing of it is written.
        {"gzip coded", ok + "Content-Encoding: gzip\r\nContent-Length: 3\r\n\r\n\x1f\x8b\x08", 200, true, -1, "-",
         EPROTO},
        {"coded and chunked", ok + "content-encoding: br\r\n" + te + "1\r\nx\r\n0\r\n\r\n", 200, true, -1, "-",
         EPROTO},
        {"identity", ok + "Content-Encoding: Identity\r\nContent-Length: 1\r\n\r\nx", 200, true, 1, "x", 0},
        {"identity and empty elements", ok + "Content-Encoding: ,identity,\r\nContent-Encoding:\r\nContent-Length: 1\r\n\r\nx",
         200, true, 1, "x", 0},
        {"identity, then another coding", ok + "Content-Encoding: identity\r\nContent-Encoding: deflate\r\nContent-Length: 1\r\n\r\nx",
         200, true, -1, "-", EPROTO},
        {"a coded 404", "HTTP/1.1 404 Not Found\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n\r\nno", 404, true, 2,
         "no", 0},
        // A 204 or a 304 has no body, whatever its fields say.
        {"204 with a length", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", 204, true, 0, "-", 0},
        {"304 with a length", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\n", 304, true, 0, "-", 0},
        {"304 chunked", "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n", 304, true, 0, "-", 0},
        {"bytes after a 204", "HTTP/1.1 204 No Content\r\n\r\nstray", 204, true, 0, "-", EFBIG},
    };
    // One folder serves all the runs, so a file left by one run is still there for the next. Each
    // run therefore removes out.bin before it starts; otherwise a case expecting no file would
    // find the previous one's.
    MirrorTempDir tmp;
    // A fixed seed makes the splits the same each time the test runs. The one generator goes on
    // through all the cases, so the three split runs of a case draw their own sizes, and adding a
    // case shifts the splits of those behind it.
    std::mt19937 rng(7);
    for (const ParseCase& pc : cases) {
        for (int split = 0; split < 4; ++split) {
            SCOPED_TRACE(std::string(pc.name) + (split ? " (split)" : " (whole)"));
            const std::string dest = tmp.path() + "/out.bin";
            ::unlink(dest.c_str());
            HTTP_connection c;
            HTTP_send_request(c, "/f", false, {{"Host", "h"}}, nullptr, 0, &dest);
            feed(c, pc.response, split ? &rng : nullptr);
            if (pc.name == std::string("interim answer first") && !split)
                HTTP_take_bytes(c, "", 0);   // the final answer waits for the next receive
            // The file can still be open when the body's end is not known, as in "no length", or
            // when the answer failed midway. Its bytes may then sit in the stdio buffer, and the
            // read below would miss them without the flush.
            if (c.file)
                std::fflush(c.file);
            EXPECT_EQ(c.status, pc.status);
            EXPECT_EQ(c.headers_complete, pc.complete);
            EXPECT_EQ(c.content_length, pc.content_length);
            EXPECT_EQ(c.os_error, pc.os_error);
            if (pc.os_error != 0) {
                EXPECT_TRUE(c.pending.empty()) << "a failed answer's body is not kept";
            }
            // A bad length or a coded 200 must not even create the file, and neither may a 204 or
            // a 304, though their length is 0. A 200 with a zero Content-Length takes the other
            // branch.
            if (pc.file == "-")
                EXPECT_FALSE(tmp.exists("out.bin"));
            else
                EXPECT_EQ(tmp.read("out.bin"), pc.file);
            // Holds for the rows with a known length, the ones ending in EFBIG included, because
            // their body has arrived whole. Rows with -1 are left out: their body has no counted
            // end.
            if (pc.content_length >= 0 && pc.complete) {
                EXPECT_TRUE(c.IsComplete());
                EXPECT_EQ(c.file, nullptr);   // closed once the body is whole
            }
        }
    }
}

// Only Content-Length and Transfer-Encoding weigh every value they are
// given; any other field keeps its first, and the largest length there is
// reads whole.
TEST(HttpAnswer, OtherFieldsKeepTheirFirstValue)
{
    HTTP_connection c;
    HTTP_send_request(c, "/f", false, {{"Host", "h"}}, nullptr, 0, nullptr);
    // The two Connection names differ only in case, so they are one field and the second value
    // must be dropped. The length is 2^63 - 1; one more, 9223372036854775808, is refused in the
    // table above.
    const std::string answer = "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nconnection: close\r\n"
                               "Content-Length: 9223372036854775807\r\n\r\n";
    HTTP_take_bytes(c, answer.data(), answer.size());
    EXPECT_EQ(c.os_error, 0);
    EXPECT_EQ(c.headers["Connection"], "keep-alive");
    EXPECT_EQ(c.content_length, INT64_MAX);
}

// A field line folded onto the next is read as one line, each fold (the
// blanks and tabs around it too) one blank, in any split.
TEST(HttpAnswer, FoldedFieldLinesAreUnfoldedToOneBlank)
{
    // In the second row the blanks and tabs on both sides of the line break shrink to one blank
    // together with it, and the trailing blank is cut, giving "one two". In the last row the line
    // of a single blank is a fold with nothing in it; it must not be taken for the empty line that
    // ends the block.
    const struct {
        std::string block;   // field lines after the status line
        std::string note;    // what X-Note reads
    } cases[] = {
        {"X-Note: one\r\n two\r\n", "one two"},
        {"X-Note: one \t\r\n\t \ttwo \r\n", "one two"},
        {"X-Note: one\r\n two\r\n\tthree\r\nX-Other: 1\r\n", "one two three"},
        {"X-Note:\r\n two\r\n", "two"},
        {"X-Note: one\r\n \r\n", "one"},
    };
    std::mt19937 rng(11);
    for (const auto& tc : cases) {
        for (int split = 0; split < 3; ++split) {
            SCOPED_TRACE(tc.block + (split ? " (split)" : " (whole)"));
            HTTP_connection c;
            HTTP_send_request(c, "/f", false, {{"Host", "h"}}, nullptr, 0, nullptr);
            // Content-Length stands behind the folded lines, so it also shows that the reader
            // finds the next field after a fold. Were it joined to X-Note or left for the body,
            // content_length would not be 0.
            feed(c, "HTTP/1.1 200 OK\r\n" + tc.block + "Content-Length: 0\r\n\r\n", split ? &rng : nullptr);
            EXPECT_EQ(c.os_error, 0);
            EXPECT_TRUE(c.headers_complete);
            EXPECT_EQ(c.headers["X-Note"], tc.note);
            EXPECT_EQ(c.content_length, 0);
        }
    }
}

// The peer's end of stream, after any split of what came before it: an
// answer whose header block or announced body is not whole is cut short;
// a whole one, or a body without Content-Length, is not.
TEST(HttpAnswer, EndOfStreamCutsShortAnAnswerThatIsNotWhole)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string te = "Transfer-Encoding: chunked\r\n\r\n";
    // An answer is whole when its own framing says so: with a length of 5, "hel" is cut short and
    // "hello" is not. Chunked data needs the zero chunk, the trailer and the empty line after it,
    // so having all the data bytes is not enough. Without either framing the end of stream is
    // itself the end of the body. An interim answer alone leaves the final one owed.
    const struct {
        const char* name;
        std::string response;
        bool cut_short;
    } cases[] = {
        {"nothing at all", "", true},
        {"half a status line", "HTTP/1.1 2", true},
        {"status line only", ok, true},
        {"header line cut", ok + "Content-Len", true},
        {"no empty line", ok + "Content-Length: 5\r\n", true},
        {"empty line cut", ok + "Content-Length: 5\r\n\r", true},
        {"interim answer only", "HTTP/1.1 100 Continue\r\n\r\n", true},
        {"no body byte", ok + "Content-Length: 5\r\n\r\n", true},
        {"body cut", ok + "Content-Length: 5\r\n\r\nhel", true},
        {"404 body cut", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot", true},
        {"whole body", ok + "Content-Length: 5\r\n\r\nhello", false},
        {"zero length", ok + "Content-Length: 0\r\n\r\n", false},
        {"whole 404", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", false},
        {"no length", ok + "\r\nabc", false},
        {"no length, no body", ok + "\r\n", false},
        {"chunked, before the first chunk", ok + te, true},
        {"chunked, in a chunk", ok + te + "5\r\nhel", true},
        {"chunked, before the last chunk", ok + te + "5\r\nhello\r\n", true},
        {"chunked, in the trailer", ok + te + "5\r\nhello\r\n0\r\nX-A: 1\r\n", true},
        {"chunked, whole", ok + te + "5\r\nhello\r\n0\r\nX-A: 1\r\n\r\n", false},
    };
    MirrorTempDir tmp;
    std::mt19937 rng(11);
    for (const auto& tc : cases) {
        for (int split = 0; split < 4; ++split) {
            SCOPED_TRACE(std::string(tc.name) + (split ? " (split)" : " (whole)"));
            const std::string dest = tmp.path() + "/cut.bin";
            HTTP_connection c;
            HTTP_send_request(c, "/f", false, {{"Host", "h"}}, nullptr, 0, &dest);
            feed(c, tc.response, split ? &rng : nullptr);
            // Missing bytes alone are no fault: more could still arrive, so an unfinished answer
            // is not cut short until the end has been seen.
            EXPECT_FALSE(HTTP_cut_short(c)) << "before the end";
            HTTP_take_end(c);
            EXPECT_EQ(HTTP_cut_short(c), tc.cut_short);
            // The next request on the connection starts without the end.
            HTTP_send_request(c, "/g", false, {{"Host", "h"}}, nullptr, 0, &dest);
            // The new request has no answer byte yet. If the end stayed noted from the previous
            // answer, this one would count as cut short before it began.
            EXPECT_FALSE(HTTP_cut_short(c));
        }
    }
}

// The reason is all the text after the status and its blank, inner blanks included. A field is
// split at its first colon, so later colons stay in the value, and a line without a colon is not
// stored.
TEST(HttpAnswer, ParserKeepsReasonAndFirstHeaderValue)
{
    HTTP_connection c;
    HTTP_send_request(c, "/f", false, {{"Host", "h"}}, nullptr, 0, nullptr);
    feed(c, "HTTP/1.1 503 Slow Down Please\r\nConnection: keep-alive\r\nconnection: close\r\n"
            "X-Odd:value:with colons\r\nno colon here\r\n\r\n", nullptr);
    EXPECT_EQ(c.status, 503);
    EXPECT_EQ(HTTP_connection_reason(c), "Slow Down Please");
    EXPECT_EQ(c.headers.at("CONNECTION"), "keep-alive");
    EXPECT_EQ(c.headers.at("x-odd"), "value:with colons");
    // Four field lines give two entries: the second Connection is a repeat and the line without a
    // colon adds none.
    EXPECT_EQ(c.headers.size(), 2u);
}

// The header block is capped as a whole at 256 KiB: one line without end,
// many short complete lines, or interim answers without end all fail the
// answer there, and what was kept stays within the cap.
TEST(HttpAnswer, HeaderBlockThatNeverEndsFailsInsteadOfGrowing)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    struct Case {
        const char* name;
        std::string first;                       // what the peer sends before the pieces
        // Called with 0, 1, 2 and on. The fillers put the number into the field name, so each one
        // is a header of its own; repeats of one name would be kept once and the stored headers
        // would not grow.
        std::function<std::string(int)> piece;   // the i-th piece the peer sends
    } cases[] = {
        {"one endless line", ok, [](int) { return std::string(4096, 'x'); }},
        {"endless short lines", ok, [](int i) { return "X-Filler-" + std::to_string(i) + ": a\r\n"; }},
        {"endless interim answers", "",
         [](int i) { return "HTTP/1.1 100 Continue\r\nX-Filler-" + std::to_string(i) + ": a\r\n\r\n"; }},
    };
    const size_t cap = 256 * 1024;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        HTTP_connection c;
        HTTP_send_request(c, "/f", false, {{"Host", "h"}}, nullptr, 0, nullptr);
        HTTP_take_bytes(c, tc.first.data(), tc.first.size());
        size_t sent = tc.first.size();
        // Sends 1 MiB, four times the cap, without stopping at the error. Bytes arriving after the
        // failure must neither pile up nor change the result.
        for (int i = 0; sent < 4 * cap; ++i) {
            const std::string p = tc.piece(i);
            HTTP_take_bytes(c, p.data(), p.size());
            sent += p.size();
            // Leaves out the last 4096 bytes below the cap, the size of the largest piece, so the
            // check ends before the cap can be crossed. For the endless line, 17 + 62 * 4096 =
            // 253969 bytes must still be accepted, the 63rd piece is no longer judged, and the
            // 64th makes 262161, past the cap.
            if (sent < cap - 4096) {
                ASSERT_EQ(c.os_error, 0) << sent;
            }
        }
        // The endless interim answers hold complete blocks, yet they count together against the
        // cap, and none of them sets this flag, as the final answer never came.
        EXPECT_FALSE(c.headers_complete);
        EXPECT_EQ(c.os_error, EMSGSIZE);
        EXPECT_TRUE(c.IsErr());
        EXPECT_LE(c.pending.size(), cap);
        // A filler line takes at least 15 bytes and grows with its number. About 14,380 of them
        // fit in the cap after the status line, below this bound of 16384 entries.
        EXPECT_LE(c.headers.size(), cap / 16);
    }
    // A finished block of exactly the cap is an answer like any other; one
    // byte more is not, also when it ends within one receive.
    for (size_t size : {cap, cap + 1}) {
        SCOPED_TRACE(size);
        HTTP_connection c;
        HTTP_send_request(c, "/f", false, {{"Host", "h"}}, nullptr, 0, nullptr);
        std::string block = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
        for (int i = 0; block.size() < cap - 256; ++i)
            block += "X-Filler-" + std::to_string(i) + ": a\r\n";
        // 11 is what this line holds besides its padding: 7 bytes of "X-Pad: " and 4 for the two
        // line ends. With 250 bytes to go the padding is 239.
        block += "X-Pad: " + std::string(size - block.size() - 11, 'p') + "\r\n\r\n";
        ASSERT_EQ(block.size(), size);
        // The cap is four pieces of 65536. The larger block needs a fifth piece of a single byte,
        // the LF that would end it, and that byte is the one too many.
        for (size_t at = 0; at < block.size(); at += 65536)
            HTTP_take_bytes(c, block.data() + at, std::min<size_t>(65536, block.size() - at));
        EXPECT_EQ(c.headers_complete, size == cap);
        EXPECT_EQ(c.os_error, size == cap ? 0 : EMSGSIZE);
    }
}
