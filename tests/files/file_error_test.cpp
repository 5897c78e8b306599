// Result-code texts.
#include "files/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// Checks how FILE_error_text turns a result code into text, in three stages. A code with a row in
// the table gives that row's text, a system errno without one gives the C library's description,
// and any other number gives "Error code" plus the number. Separate checks hold the named
// constants to fixed numbers, because table rows are also looked up by bare number.
TEST(FileError, TableTexts)
{
    // Whole strings are compared, so a changed table text must be changed here too. Code 0 has an
    // empty text.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, ""},
        {FILE_ERR_NET_NO_SERVER, "We could not find the server over the network"},
        {20007, "We were unable to connct to the network due to an internal reconnect error"},
        {20008, "We wre unable to connect to the network due to a bad state error"},
        {20001, "We were unable to open a zip file. It may be missing or damaged"},
        {20012, "Part of the downloaded zip file is corrupted (the resource fork header is bad)"},
        {FILE_ERR_BAD_SIGNATURE, "The downloaded file does not match its signature"},
        {FILE_ERR_NET_GIVEN_UP, "The file could not be downloaded from any server"},
        {FILE_ERR_ZIP_METHOD, "The downloaded archive uses a compression method this installer does not read"},
        {FILE_ERR_ZIP_ENCRYPTED, "The downloaded archive holds an encrypted file, which this installer does not read"},
        {EACCES, "Permission denied. Perhaps you do not have access to a directory or file system"},
        {ESRCH, "No such process"},
        {ENOENT, "No such file or directory"},
        {ENOMEM, "Out of memory"},
        {ENOSPC, "No space left on device. Perhaps your hard drive is full"},
        {ENOLCK, "No locks available"},
        {EILSEQ, "Wide character encoding error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FILE_error_text(c.code), c.text) << c.code;
}

TEST(FileError, OwnCodesAreTheirNumbers)
{
    EXPECT_EQ(FILE_ERR_ZIP_OPEN, 20001);
    EXPECT_EQ(FILE_ERR_ZIP_WRITE, 20004);
    EXPECT_EQ(FILE_ERR_NET_NO_CONNECTION, 20009);
    EXPECT_EQ(FILE_ERR_NET_WRITE_FILE, 20010);
    EXPECT_EQ(FILE_ERR_ZIP_CORRUPT, 20012);
    EXPECT_EQ(FILE_ERR_ZIP_METHOD, 20018);
    EXPECT_EQ(FILE_ERR_ZIP_ENCRYPTED, 20019);
}

TEST(FileError, SystemTextThenFallback)
{
    // An errno value without a row gets the C library's description.
    EXPECT_EQ(FILE_error_text(ELOOP), strerrordesc_np(ELOOP));
    EXPECT_EQ(FILE_error_text(ENOTBLK), strerrordesc_np(ENOTBLK));
    // Codes the system does not know get the fallback, sign included.
    EXPECT_EQ(FILE_error_text(-103), "Error code -103");
    // Written as a subtraction because 2147483648 does not fit in an int; this keeps the lowest
    // int an int.
    EXPECT_EQ(FILE_error_text(-2147483647 - 1), "Error code -2147483648");
    EXPECT_EQ(FILE_error_text(19999), "Error code 19999");
    // One above FILE_ERR_ZIP_ENCRYPTED, 20019, so a new code placed here changes this result.
    EXPECT_EQ(FILE_error_text(20020), "Error code 20020");
}

} // namespace
